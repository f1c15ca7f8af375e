/*
 * Saves real audio files into temporary folders and reads them back to check what a save changes,
 * keeps, drops or refuses. A typical test reads a file, turns its contents into the editor's state
 * with sourceOf, edits that state, and passes it to DocumentSaver::save together with the
 * sample-free contents from kept. The result is judged from the bytes or contents on disk, and in
 * some tests also from the contents that save returns. The last test needs no file and checks only
 * how markers and loop ends are merged into one list.
 */
#include "SaveTestFiles.h"
#include "support/WriteFailures.h"

#include "app/saving/DocumentSaver.h"
#include "app/saving/SaveAlerts.h"
#include "app/saving/SaveAsFormat.h"
#include "audio/codec/AudioFileLoopEditing.h"
#include "support/Fixtures.h"

#include <QDialog>
#include <QMessageBox>
#include <QWidget>

#include <set>

namespace zorv {
namespace {

using namespace test;
namespace fs = std::filesystem;

// What the editor holds right after the file was opened.
SaveSource sourceOf(const AudioFileContents& contents)
{
    const auto positions = AudioFileCodec::editorPositions(contents);
    return SaveSource{contents.buffer, positions.markers, positions.loop};
}

// The kept contents as the document holds them: the samples are in the editor.
AudioFileContents kept(AudioFileContents contents)
{
    // The parameter is a copy, so the caller's contents keep their samples and can be passed again
    // for the next save. With the buffer emptied here, the samples written have to come from the
    // SaveSource.
    contents.buffer = AudioEditorBuffer();
    return contents;
}

// Compares only the length both strings share, so extra bytes at the end of either one go
// unnoticed. Callers must check the sizes first.
std::set<size_t> differingOffsets(const ByteString& a, const ByteString& b)
{
    std::set<size_t> offsets;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i])
            offsets.insert(i);
    }
    return offsets;
}

TEST(DocumentSaver, SavingInPlaceChangesOnlyTheBytesThatWereEdited)
{
    // The 4 skips the loop end itself, the first 8 the two four-byte fields behind it, and the
    // last 8 the id and size of the data chunk. The sum is right only while the record is the last
    // in its chunk and the data chunk follows directly.
    const size_t dataStart = wavLoopEndOffset + 4 + 8 + 8; // rest of the loop record, "data" header
    struct Case {
        const char* name;
        bool editSample;
    };
    for (const Case c : {Case{"loop end moved", false}, Case{"loop end moved and a sample edited", true}}) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder / "Take.wav";
        const ByteString original = cueSmplListWav();
        writeFile(file, original);
        const AudioFileContents read = readContents(file);

        SaveSource source = sourceOf(read);
        ASSERT_EQ(source.loop, (FrameRange{200, 700}));
        source.loop->upper = 650;
        std::set<size_t> allowed{wavLoopEndOffset, wavLoopEndOffset + 1, wavLoopEndOffset + 2, wavLoopEndOffset + 3};
        if (c.editSample) {
            // Samples are interleaved: frame 10 times 2 channels plus 1 for the right one gives
            // index 21. At three bytes a sample, its bytes are 63 to 65 of the audio data.
            source.buffer.mutableSamples()[21] = 0.5f; // frame 10, right channel
            for (size_t i = 0; i < 3; ++i)
                allowed.insert(dataStart + 21 * 3 + i);
        }

        DocumentSaver::save(kept(read), source, file);
        const ByteString saved = readBytes(file);
        ASSERT_EQ(saved.size(), original.size());
        const std::set<size_t> changed = differingOffsets(saved, original);
        // A subset is enough, since an edited field may keep some of its bytes. std::includes
        // needs both ranges sorted, which std::set guarantees.
        EXPECT_TRUE(std::includes(allowed.begin(), allowed.end(), changed.begin(), changed.end()));
        // The low byte comes first and must differ: 700 is 0x2BC and 650 is 0x28A. The second byte
        // is 0x02 both times, so requiring all four to change would fail.
        EXPECT_TRUE(changed.contains(wavLoopEndOffset)) << "the loop end was not written";
        EXPECT_EQ(AudioFileCodec::editorPositions(readContents(file)).loop, (FrameRange{200, 650}));
        EXPECT_EQ(readContents(file).buffer, source.buffer);
    }
}

TEST(DocumentSaver, RemovingTheLoopKeepsTheCuesAtTheirFrames)
{
    TempFolder folder;
    const fs::path file = folder / "Take.wav";
    writeFile(file, cueSmplListWav());
    const AudioFileContents read = readContents(file);
    SaveSource source = sourceOf(read);
    source.loop.reset();

    const AudioFileContents written = DocumentSaver::save(kept(read), source, file).contents;
    const AudioFileContents reread = readContents(file);
    EXPECT_FALSE(reread.loop);
    // The markers are taken afresh from the contents as first read, so dropping the loop must
    // neither shift a cue nor turn the old loop ends into markers.
    EXPECT_EQ(AudioFileCodec::editorPositions(reread).markers, sourceOf(read).markers);
    EXPECT_EQ(findChunk(reread, "smpl")->data.size(), 36u); // header only, no loop record
    ASSERT_NE(findChunk(reread, "LIST"), nullptr);
    // The contents handed back describe the file as written, without samples.
    EXPECT_FALSE(written.loop);
    EXPECT_TRUE(written.buffer.isEmpty());
    EXPECT_EQ(written.positions, reread.positions);
}

TEST(DocumentSaver, ALoopAddedInTheEditorIsStoredWhereTheContainerHoldsOne)
{
    struct Case {
        const char* name;
        fs::path source;
        bool keepsLoop;
    };
    TempFolder folder;
    writeFile(folder / "plain.wav", riff({chunk("fmt ", fmt(1, 1, 44100, 2)), chunk("data", pcm16(400))}));
    // The test saves over its input, so it works on a copy and leaves the shared fixture alone.
    fs::copy_file(fixturePath("flac-16bit-stereo-tagged.flac"), folder / "tagged.flac");
    for (const Case& c : {Case{"WAV", folder / "plain.wav", true}, Case{"FLAC", folder / "tagged.flac", false}}) {
        SCOPED_TRACE(c.name);
        const AudioFileContents read = readContents(c.source);
        SaveSource source = sourceOf(read);
        // Without a loop at the start, one found after the save can only come from the edit below.
        ASSERT_FALSE(source.loop);
        source.loop = FrameRange{10, 300};

        const AudioFileContents written = DocumentSaver::save(kept(read), source, c.source).contents;
        const auto reread = AudioFileCodec::editorPositions(readContents(c.source));
        // For FLAC the save still succeeds and the loop is simply absent afterwards; canStoreLoop
        // is what tells the two containers apart.
        EXPECT_EQ(reread.loop, c.keepsLoop ? std::optional<FrameRange>(FrameRange{10, 300}) : std::nullopt);
        EXPECT_EQ(DocumentSaver::canStoreLoop(written), c.keepsLoop);
    }
}

TEST(DocumentSaver, SaveAsWritesEveryFormatWithWhatItCanHold)
{
    struct Case {
        const char* id;
        const char* typeName;
        const char* bits;
        bool holdsMarkers;
    };
    const Case cases[] = {
        {"wav16", "WAV", "16-bit", true},
        {"wav24", "WAV", "24-bit", true},
        {"wav32f", "WAV", "32-bit float", true},
        {"aiff16", "AIFF", "16-bit", true},
        {"aiff24", "AIFF", "24-bit", true},
        {"flac16", "FLAC", "16-bit", false},
        {"flac24", "FLAC", "24-bit", false},
    };
    TempFolder folder;
    writeFile(folder / "Song.wav", cueSmplListWav());
    const AudioFileContents read = readContents(folder / "Song.wav");
    const SaveSource source = sourceOf(read);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const AudioSaveFormat format = *SaveAsFormat::withID(c.id);
        // The id in the name gives each case its own file, so formats sharing an extension don't
        // overwrite each other or Song.wav.
        const fs::path destination = folder / ("Song " + format.id() + "." + std::string(SaveAsFormat::fileExtension(format)));

        const AudioFileContents written = DocumentSaver::save(kept(read), source, destination, format).contents;
        EXPECT_EQ(written.format.typeName, c.typeName);
        EXPECT_EQ(written.format.bitsDescription, c.bits);
        const AudioFileContents reread = readContents(destination);
        EXPECT_EQ(reread.format.typeName, c.typeName);
        EXPECT_EQ(reread.buffer.frameCount(), wavFrames);
        const auto positions = AudioFileCodec::editorPositions(reread);
        if (c.holdsMarkers) {
            EXPECT_EQ(positions.loop, source.loop);
            // Compared as multisets because the order may change between containers, while a lost
            // or doubled marker must still show.
            EXPECT_EQ(std::multiset<int64_t>(positions.markers.begin(), positions.markers.end()),
                std::multiset<int64_t>(source.markers.begin(), source.markers.end()));
        } else {
            EXPECT_FALSE(positions.loop);
        }
    }
    // The source file itself is untouched by a Save As elsewhere.
    EXPECT_EQ(readBytes(folder / "Song.wav"), cueSmplListWav());
}

TEST(DocumentSaver, AFailedSaveLeavesTheOriginalAsItWasAndIsShown)
{
    enum class Failure { readOnlyFolder, fileSizeLimit };
    struct Case {
        const char* name;
        const char* fileName;
        Failure failure;
    };
    const Case cases[] = {
        {"WAV into a read-only folder", "Take.wav", Failure::readOnlyFolder},
        {"FLAC into a read-only folder", "Take.flac", Failure::readOnlyFolder},
        {"WAV cut short by the file size limit", "Take.wav", Failure::fileSizeLimit},
        {"FLAC cut short by the file size limit", "Take.flac", Failure::fileSizeLimit},
    };
    // Collects the cases that could not be set up. The skip waits until after the loop because
    // GTEST_SKIP leaves the test at once, and a failure recorded earlier still fails it.
    std::string notRun;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, since file names repeat and the check at the end expects
        // exactly one entry.
        TempFolder folder;
        const fs::path file = folder / c.fileName;
        if (file.extension() == ".wav")
            writeFile(file, cueSmplListWav());
        else
            fs::copy_file(fixturePath("flac-24bit-stereo.flac"), file);
        const ByteString original = readBytes(file);
        const AudioFileContents read = readContents(file);
        SaveSource source = sourceOf(read);
        source.buffer.mutableSamples()[0] = 0.25f;

        QWidget window;
        QString shown;
        // Answers in place of a user, so the test never waits for a click. The text is copied
        // while the dialog still exists, and the cast relies on the error being shown in a
        // QMessageBox.
        const DialogRunner answer = [&](QDialog& dialog) {
            shown = static_cast<QMessageBox&>(dialog).text();
            return 0;
        };
        bool saved = true;
        {
            // Only one of the two is filled per case. Both end with this block, before the file is
            // checked and before the folder is removed, also when continue leaves early.
            std::optional<ReadOnlyFolder> readOnly;
            std::optional<FileSizeLimit> limit;
            if (c.failure == Failure::readOnlyFolder) {
                readOnly.emplace(folder.path());
                if (!readOnly->ok()) {
                    notRun += std::string(notRun.empty() ? "" : ", ") + c.name;
                    continue;
                }
            } else {
                // Set only after the input file is written, and small enough to stop the save: the
                // WAV's loop reaches frame 700, and at 6 bytes a frame that alone is 4200 bytes.
                limit.emplace(4096);
            }
            saved = SaveAlerts::writeReportingErrors(&window, [&] { DocumentSaver::save(kept(read), source, file); }, answer);
        }
        EXPECT_FALSE(saved);
        EXPECT_FALSE(shown.isEmpty()) << "the error was not shown";
        EXPECT_EQ(readBytes(file), original);
        EXPECT_EQ(folderEntries(folder.path()), std::vector<fs::path>{c.fileName}) << "a temporary file was left";
    }
    // The other cases ran and were checked; only these could not be made here.
    if (!notRun.empty())
        GTEST_SKIP() << "this process writes in read-only folders; not run: " << notRun;
}

TEST(DocumentSaver, WhatCannotBeSavedIsSaidSo)
{
    try {
        // The folder doesn't exist either, so the expected message also shows that missing
        // contents are reported ahead of the bad path.
        DocumentSaver::save(std::nullopt, SaveSource{}, "/nonexistent/x.wav");
        ADD_FAILURE() << "saved without contents";
    } catch (const AudioFileError& error) {
        EXPECT_STREQ(error.what(), "This audio format is not supported (nothing to save).");
    }

    const AudioFileContents mp3 = readContents(fixturePath("lame-128k-stereo.mp3"));
    EXPECT_TRUE(DocumentSaver::needsSaveAs(mp3));
    EXPECT_EQ(DocumentSaver::saveAsMessage(mp3.format), "MP3 files can't be written: choose a format.");
    EXPECT_FALSE(DocumentSaver::needsSaveAs(readContents(fixturePath("flac-24bit-stereo.flac"))));
}

TEST(DocumentSaver, PositionsAroundAStoredLoopKeepEachSlotItsMeaning)
{
    struct Case {
        const char* name;
        std::vector<int64_t> markers;
        // The slots of the loop's start and end in the combined list, counted from 0.
        AudioFileLoop stored;
        std::vector<int64_t> expected;
    };
    const FrameRange loop{200, 700};
    const Case cases[] = {
        {"loop last", {10, 20}, {2, 3}, {10, 20, 200, 700}},
        {"loop in the middle", {10, 20, 30}, {1, 3}, {10, 200, 20, 700, 30}},
        {"loop first", {10}, {0, 1}, {200, 700, 10}},
        // Fewer markers than the stored table held: slots past them get 0,
        // and the table still reaches the loop's slots.
        {"markers ran out", {10}, {3, 4}, {10, 0, 0, 200, 700}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Markers fill the slots the loop leaves free, in order. With slots 1 and 3 taken by 200
        // and 700, the markers 10, 20 and 30 land in 0, 2 and 4.
        EXPECT_EQ(DocumentSaver::positionsAroundLoop(c.markers, loop, c.stored), c.expected);
    }
}

} // namespace
} // namespace zorv
