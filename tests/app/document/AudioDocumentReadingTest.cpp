// Reading a file into a document: the codec and its fallback, the status
// text, the samples held once, the edited mark and revert.
#include "DocumentTestSupport.h"
#include "support/AlertAnswers.h"

#include "audio/codec/AudioFileLoopEditing.h"
#include "audio/codec/ByteOrder.h"
#include "audio/file/ContentsReader.h"
#include "platform/observation/ObservationTracking.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace zorv;
using namespace zorv::test;

namespace {

// One row of the status text table. The expected text is spelled out in full, so a change to a
// unit, a separator or the rounding shows up as a failed row.
struct StatusCase {
    // Becomes the suffix of the generated test's name, so it has to be unique in the table and
    // made of letters, digits or underscores, as GoogleTest requires.
    const char* name;
    int64_t frames;
    int64_t channels;
    int64_t rate;
    const char* expected;
};

class StatusText : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusText, NamesTypeBitsRateChannelsAndDuration)
{
    const StatusCase& c = GetParam();
    RecordingPlayer player;
    TestFolder folder;
    // The buffer goes through a file and back, so the type and bit depth in the text come from
    // what was read, while the rate, channels and duration must survive the trip.
    auto document = openedDocument(player, folder, rampBuffer(c.frames, c.channels, c.rate));
    EXPECT_EQ(document->statusText(), c.expected);
}

// Durations are frames divided by rate: 154350 / 44100 gives 3.500 s. The last row has 61 full
// seconds plus 22050 frames, half a second more, so it passes a minute and switches to the form
// 1:01.500 without the unit. Six channels have no word of their own and are shown as a count.
INSTANTIATE_TEST_SUITE_P(
    Formats, StatusText,
    testing::Values(StatusCase{"mono44k", 154350, 1, 44100, "WAV \u00B7 16-bit \u00B7 44.1 kHz \u00B7 Mono \u00B7 3.500 s"},
                    StatusCase{"stereo48k", 96000, 2, 48000, "WAV \u00B7 16-bit \u00B7 48 kHz \u00B7 Stereo \u00B7 2.000 s"},
                    StatusCase{"rate22k", 22050, 1, 22050, "WAV \u00B7 16-bit \u00B7 22.05 kHz \u00B7 Mono \u00B7 1.000 s"},
                    StatusCase{"sixChannels", 4800, 6, 48000, "WAV \u00B7 16-bit \u00B7 48 kHz \u00B7 6 ch \u00B7 0.100 s"},
                    StatusCase{"overAMinute", 44100 * 61 + 22050, 1, 44100,
                               "WAV \u00B7 16-bit \u00B7 44.1 kHz \u00B7 Mono \u00B7 1:01.500"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioDocumentReading, StatusTextIsEmptyWithoutAFormatAndDropsAnEmptyBitText)
{
    RecordingPlayer player;
    TestFolder folder;
    // Created but never given a file, so there is no format to describe and the text is empty
    // rather than a row of bare separators.
    auto document = AudioDocument::create(player, folder.defaults());
    EXPECT_EQ(document->statusText(), "");

    auto read = openedDocument(player, folder, rampBuffer(44100, 1, 44100));
    // Works on a copy and sets it back whole, so the change goes through the observable value.
    // With the bit text empty, its separator has to go too, or two dots would stand side by side.
    AudioFileFormat format = *read->info().format.peek();
    format.bitsDescription.clear();
    read->info().format.set(format);
    EXPECT_EQ(read->statusText(), "WAV \u00B7 44.1 kHz \u00B7 Mono \u00B7 1.000 s");
}

TEST(AudioDocumentReading, StatusTextFollowsTheModelBufferAtOnce)
{
    RecordingPlayer player;
    TestFolder folder;
    auto document = openedDocument(player, folder, rampBuffer(44100, 1, 44100));
    // Converts the model's buffer while the format read from the file stays as it was. "Stereo"
    // can therefore come only from the live buffer, with no save or reload in between.
    document->model().convertToStereo();
    EXPECT_EQ(document->statusText(), "WAV \u00B7 16-bit \u00B7 44.1 kHz \u00B7 Stereo \u00B7 1.000 s");
}

TEST(AudioDocumentReading, AFileWithAHeaderAndNoFramesHasNoAudio)
{
    TestFolder folder;
    const auto file = folder.writeWav("empty.wav", AudioEditorBuffer(SampleVector(), 1, 44100));
    RecordingPlayer player;
    auto document = AudioDocument::create(player, folder.defaults());
    try {
        document->read(file);
        // FAIL leaves the test here, so the checks below run only after the expected refusal. An
        // exception of another type is not caught and fails the test as well.
        FAIL() << "an empty file was read";
    } catch (const AudioFileError& error) {
        EXPECT_STREQ(error.what(), "The file could not be read: the file has no audio.");
    }
    // A refused read must leave no trace: neither the contents nor the file's location may be set,
    // or the document would pass for one that has a file.
    EXPECT_FALSE(document->contents().has_value());
    EXPECT_FALSE(document->fileURL().has_value());
}

// A file of no bytes at all, whatever its name says, reads as contents
// without samples (in the type its name gives), which the document refuses
// as having no audio.
TEST(AudioDocumentReading, AnEmptyFileOfEveryTypeHasNoAudio)
{
    TestFolder folder;
    for (const char* name : {"empty.wav", "empty.aiff", "empty.flac", "empty.ogg"}) {
        SCOPED_TRACE(name);
        const auto file = folder.write(name, {});
        // The reader itself accepts the file and returns an empty buffer. The refusal expected
        // further down comes from the document, so the two layers are checked separately.
        const AudioFileContents contents = ContentsReader::read(file);
        EXPECT_TRUE(contents.buffer.samples().empty());
        // substr(1) drops the dot that extension() keeps: ".flac" becomes "flac".
        EXPECT_EQ(contents.format.fileExtension, std::filesystem::path(name).extension().string().substr(1));
        RecordingPlayer player;
        auto document = AudioDocument::create(player, folder.defaults());
        try {
            document->read(file);
            // ADD_FAILURE rather than FAIL, so the loop still tries the remaining types after one
            // goes wrong.
            ADD_FAILURE() << "an empty file was read";
        } catch (const AudioFileError& error) {
            EXPECT_STREQ(error.what(), "The file could not be read: the file has no audio.");
        }
        EXPECT_FALSE(document->contents().has_value());
    }
}

TEST(AudioDocumentReading, AFileTheOwnCodecRejectsFailsWithItsError)
{
    TestFolder folder;
    ByteString bytes;
    const std::string riff = "RIFF";
    bytes.insert(bytes.end(), riff.begin(), riff.end());
    // The RIFF size counts the bytes after itself, here just the four of "WAVE". The header is
    // consistent, but no format or data chunk follows, which is what the codec has to reject.
    appendU32(bytes, 4, false);
    const std::string wave = "WAVE";
    bytes.insert(bytes.end(), wave.begin(), wave.end());
    RecordingPlayer player;
    auto document = AudioDocument::create(player, folder.defaults());
    EXPECT_THROW(document->read(folder.write("broken.wav", bytes)), AudioFileError);
    // Accepts a wider type than the line above, since this check asks only that a missing file
    // throws. The exact message is checked through readContents in a later test.
    EXPECT_THROW(document->read(folder.path("missing.wav")), std::exception);
}

// A µ-law WAV: the own codec leaves the encoding to the platform reader.
ByteString muLawWav(int64_t frames)
{
    ByteString bytes;
    // Copies exactly four characters, so each tag must have that length; "fmt " needs its trailing
    // space.
    const auto text = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
    text("RIFF");
    // Adds up what follows the size field: 4 for "WAVE", 8 + 18 for the format chunk with its
    // header, 8 for the data header and one byte per frame. For 800 frames that is 838. An even
    // frame count needs no pad byte after the data.
    appendU32(bytes, uint32_t(4 + 8 + 18 + 8 + frames), false);
    text("WAVE");
    text("fmt ");
    // 18 rather than 16, because a format other than plain PCM carries a two-byte extension size
    // after the usual fields; it is written as zero at the end of the chunk.
    appendU32(bytes, 18, false);
    appendU16(bytes, 7, false); // WAVE_FORMAT_MULAW
    appendU16(bytes, 1, false);
    appendU32(bytes, 8000, false);
    // Bytes per second: 8000 frames of one channel at one byte each, hence the same number as the
    // rate. The block size that follows is one byte for the same reason.
    appendU32(bytes, 8000, false);
    appendU16(bytes, 1, false);
    appendU16(bytes, 8, false);
    appendU16(bytes, 0, false);
    text("data");
    appendU32(bytes, uint32_t(frames), false);
    // The cast wraps modulo 256, so frame 37 gives 259 - 256 = 3. As 7 is odd, the first 256
    // frames run through every possible byte value.
    for (int64_t i = 0; i < frames; ++i)
        bytes.push_back(uint8_t(i * 7));
    return bytes;
}

TEST(AudioDocumentReading, FilesTheOwnCodecDoesNotClaimOpenThroughThePlatformReader)
{
    TestFolder folder;
    RecordingPlayer player;
    for (const auto& file : {folder.write("ulaw.wav", muLawWav(800)), fixturePath("flac-24bit-stereo.flac")}) {
        auto document = AudioDocument::create(player, folder.defaults());
        document->read(file);
        document->makeWindowControllers({});
        // An assertion that stops the test, since the next line dereferences the contents.
        ASSERT_TRUE(document->contents().has_value()) << file;
        EXPECT_EQ(document->contents()->format.container, AudioContainer::coreAudio) << file;
        EXPECT_GT(document->model().frameCount(), 0) << file;
        // The flag follows the container that was read, not the file's name: ulaw.wav ends in .wav
        // and still cannot store a loop.
        EXPECT_FALSE(document->model().canStoreLoop.peek()) << file;
    }
}

TEST(AudioDocumentReading, LoadingMovesTheSamplesIntoTheModelOnce)
{
    TestFolder folder;
    RecordingPlayer player;
    auto document = AudioDocument::create(player, folder.defaults());
    document->read(folder.writeWav("take.wav", rampBuffer(1000, 2, 48000)));
    ASSERT_EQ(document->contents()->buffer.frameCount(), 1000);
    // Taken before the load, which empties the contents. This copy shares the samples' storage, so
    // it can later show that the model received that same storage and not a duplicate.
    const AudioEditorBuffer read = document->contents()->buffer;

    document->makeWindowControllers({});
    // What stays behind is a blank buffer with one channel at 44100, not the file's two at 48000.
    // Code that needs the audio's shape after loading has to ask the model.
    EXPECT_TRUE(document->contents()->buffer.isEmpty());
    EXPECT_EQ(document->contents()->buffer.channels, 1);
    EXPECT_EQ(document->contents()->buffer.sampleRate, 44100);
    EXPECT_TRUE(document->model().buffer.peek().sharesStorageWith(read));
    EXPECT_EQ(document->eq().sampleRate.peek(), 48000);
    EXPECT_EQ(document->model().slicesName.peek(), "take");
    EXPECT_TRUE(document->model().canStoreLoop.peek());
    EXPECT_FALSE(document->isDocumentEdited());

    // A second load has nothing left to load and changes nothing.
    document->model().selectAll(false);
    // The contents are empty by now, so loading them again would replace the audio with nothing.
    // The selection made just before serves as the probe.
    document->makeWindowControllers({});
    EXPECT_TRUE(document->model().selection.peek().has_value());
}

TEST(AudioDocumentReading, TheLoopAndMarkersOfTheFileReachTheModel)
{
    RecordingPlayer player;
    TestFolder folder;
    auto document = AudioDocument::create(player, folder.defaults());
    document->read(fixturePath("libsndfile-loop-cue-16bit-stereo.wav"));
    // Computed before the load, while the contents still hold their samples.
    const auto positions = AudioFileCodec::editorPositions(*document->contents());
    document->makeWindowControllers({});
    EXPECT_EQ(document->model().loopPoints.peek(), positions.loop);
    EXPECT_EQ(document->model().markerFrames.peek().inFileOrder(), positions.markers);
}

TEST(AudioDocumentReading, AnEqualFormatDoesNotNotifyObservers)
{
    RecordingPlayer player;
    TestFolder folder;
    auto document = openedDocument(player, folder, rampBuffer(100, 1, 44100));
    int changes = 0;
    // The first function is run to record what it reads, and get() is the read that registers; the
    // checks use peek() so that they add no tracking of their own. The handle is kept for the rest
    // of the test.
    auto handle = platform::withObservationTracking([&] { (void)document->info().format.get(); },
                                                    [&] { ++changes; });
    // Sets the value it already has. Observers must stay quiet, or an unchanged format would
    // trigger needless updates.
    document->info().format.set(document->info().format.peek());
    EXPECT_EQ(changes, 0);
    AudioFileFormat other = *document->info().format.peek();
    other.typeName = "AIFF";
    document->info().format.set(other);
    EXPECT_EQ(changes, 1);
}

TEST(AudioDocumentReading, TheNameAndStemComeFromTheFileElseTheDisplayName)
{
    RecordingPlayer player;
    TestFolder folder;
    auto document = AudioDocument::create(player, folder.defaults());
    EXPECT_EQ(document->displayName(), "Untitled");
    document->setDisplayName("Loop Take.aiff");
    EXPECT_EQ(document->displayName(), "Loop Take.aiff");
    EXPECT_EQ(document->fileStem(), "Loop Take");
    // Two dots in the name show that the stem loses just its last extension: "drum.break.wav"
    // gives "drum.break", not "drum".
    auto read = openedDocument(player, folder, rampBuffer(10, 1, 44100), nullptr, "drum.break.wav");
    EXPECT_EQ(read->displayName(), "drum.break.wav");
    EXPECT_EQ(read->fileStem(), "drum.break");
}

TEST(AudioDocumentReading, FilesThatCannotBeOpenedGiveTheReadingErrorWithTheSystemsReason)
{
    TestFolder folder;
    std::filesystem::create_directory(folder.path("folder.wav"));
    const auto locked = folder.writeWav("locked.wav", rampBuffer(10, 1, 44100));
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    // Nothing is on the other end: a read that opened it would wait for ever.
    ASSERT_EQ(::mkfifo(folder.path("pipe.wav").c_str(), 0600), 0);
    struct Case {
        std::filesystem::path file;
        const char* message;
    };
    std::vector<Case> cases{
        {folder.path("folder.wav"), "The file could not be read: Is a directory."},
        {folder.path("vanished.wav"), "The file could not be read: No such file or directory."},
        {folder.path("pipe.wav"), "The file could not be read: it is a named pipe, not a file."},
    };
    // Root passes permission checks, so the locked file would open without an error. The case is
    // added only where the system really denies reading.
    if (::access(locked.c_str(), R_OK) != 0) // root reads anyway
        cases.push_back({locked, "The file could not be read: Permission denied."});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        try {
            (void)AudioDocument::readContents(c.file);
            ADD_FAILURE() << "read";
        } catch (const AudioFileError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(AudioDocumentEditedMark, FollowsTheContentVersionThroughUndoAndRedo)
{
    RecordingPlayer player;
    TestFolder folder;
    FakeWindows windows;
    auto document = openedDocument(player, folder, rampBuffer(4410, 1, 44100), &windows);
    AudioEditorModel& model = document->model();

    // Selecting is not an edit: it adds no entry to the marks compared at the end.
    model.select({100, 200});
    model.silence();
    EXPECT_TRUE(document->isDocumentEdited());
    model.undo();
    EXPECT_FALSE(document->isDocumentEdited());
    model.redo();
    EXPECT_TRUE(document->isDocumentEdited());
    // A loop step counts too, and undoing it back to the saved state clears the mark.
    model.undo();
    model.setLoop({10, 20});
    EXPECT_TRUE(document->isDocumentEdited());
    model.undo();
    EXPECT_FALSE(document->isDocumentEdited());
    // One entry per change of the mark, in order: silence, undo, redo, undo, loop, undo. An extra
    // entry would mean the window was told about something that had not changed.
    EXPECT_EQ(windows.last->editedMarks, (std::vector<bool>{true, false, true, false, true, false}));
}

TEST(AudioDocumentEditedMark, RevertReReadsEmptiesTheHistoryAndStopsPlayback)
{
    RecordingPlayer player;
    TestFolder folder;
    FakeWindows windows;
    auto document = openedDocument(player, folder, rampBuffer(4410, 1, 44100), &windows);
    AudioEditorModel& model = document->model();
    model.select({0, 100});
    model.silence();
    // Undo and redo leave the first silence in place with one step to undo. The second silence is
    // then undone, which leaves a step to redo while the document still counts as edited.
    model.undo();
    model.redo();
    model.select({200, 300});
    model.silence();
    model.undo(); // both stacks hold a step
    model.selectNone();
    document->startPlayback();
    ASSERT_TRUE(document->ownPlaybackRunning());
    ASSERT_TRUE(document->isDocumentEdited());

    std::vector<AskedAlert> asked;
    // Must be set before the command runs, because Revert asks for confirmation and the runner
    // presses the button with this text.
    document->runDialog = answeringAlerts(QStringLiteral("Revert"), asked);
    document->perform(EditorCommand::revert);
    EXPECT_EQ(asked.size(), 1u) << "Revert did not ask first";
    EXPECT_FALSE(document->ownPlaybackRunning());
    EXPECT_FALSE(model.previewPlaying.peek());
    EXPECT_TRUE(model.undoStack.peek().empty());
    EXPECT_TRUE(model.redoStack.peek().empty());
    // The two versions are compared with each other, not with a fixed number: the document is
    // unedited when the model's version equals the saved one.
    EXPECT_EQ(document->savedVersion(), model.contentVersion.peek());
    EXPECT_FALSE(document->isDocumentEdited());
    // Reads the file afresh to compare, so the model must match what is on disk and not some copy
    // kept in memory.
    EXPECT_EQ(model.buffer.peek(), AudioDocument::readContents(*document->fileURL()).buffer);
    EXPECT_FALSE(document->isEnabled(EditorCommand::revert));
}

TEST(AudioDocumentEditedMark, ARevertThatCannotReadLeavesTheDocumentAsItWas)
{
    RecordingPlayer player;
    TestFolder folder;
    FakeWindows windows;
    auto document = openedDocument(player, folder, rampBuffer(4410, 1, 44100), &windows);
    std::vector<std::string> errors;
    // Collects the failure message here, apart from the confirmation, which goes through
    // runDialog.
    document->onPresentError = [&](const std::string& message) { errors.push_back(message); };
    document->model().select({0, 100});
    document->model().silence();
    const auto steps = document->model().undoStack.peek().size();
    const AudioEditorBuffer edited = document->model().buffer.peek();
    // Removed after the edit, so the confirmed revert reaches its read and fails there. The step
    // count and the buffer were noted first for comparison.
    std::filesystem::remove(*document->fileURL());

    std::vector<AskedAlert> asked;
    document->runDialog = answeringAlerts(QStringLiteral("Revert"), asked);
    document->perform(EditorCommand::revert);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(document->model().undoStack.peek().size(), steps);
    // Shared storage is a stricter check than equal samples: the buffer was never swapped out, not
    // even for an identical one.
    EXPECT_TRUE(document->model().buffer.peek().sharesStorageWith(edited));
}

TEST(AudioDocumentSaving, AWriteHandsBackTheWrittenFileAsTheSavedState)
{
    RecordingPlayer player;
    TestFolder folder;
    auto document = openedDocument(player, folder, rampBuffer(4410, 2, 44100));
    document->model().select({0, 100});
    document->model().silence();
    ASSERT_TRUE(document->isDocumentEdited());

    // Loading emptied the contents' buffer, so the model's current audio is put in to form what a
    // writer would hand back.
    AudioFileContents written = *document->contents();
    written.buffer = document->model().buffer.peek();
    written.format.container = AudioContainer::coreAudio;
    written.format.typeName = "FLAC";
    written.format.bitsDescription = "24-bit";
    const auto destination = folder.path("take.flac");
    // Called directly, with no file written: the test covers how the document takes over a
    // finished write, not the writing itself.
    document->didWrite(written, destination, std::nullopt);

    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_TRUE(document->contents()->buffer.isEmpty());
    EXPECT_EQ(document->fileURL(), destination);
    // The container is now coreAudio, so the ability to store a loop that came with the WAV is
    // gone after the change of format.
    EXPECT_FALSE(document->model().canStoreLoop.peek());
    EXPECT_EQ(document->statusText(), "FLAC \u00B7 24-bit \u00B7 44.1 kHz \u00B7 Stereo \u00B7 0.100 s");
    // The saved state is now the silenced audio. Undoing returns to the samples first opened,
    // which no longer match it, so the mark comes back.
    document->model().undo();
    EXPECT_TRUE(document->isDocumentEdited());
}

} // namespace
