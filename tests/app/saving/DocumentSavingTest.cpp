// The writing commands through the document: what reaches the disk, the
// edited mark, the format and name after a Save As, the equaliser question,
// failures, Save Selection and the slice export. The bytes each writer
// produces are proven by the save path's own tests; these prove the wiring.
#include "app/document/DocumentTestSupport.h"
#include "support/AlertAnswers.h"
#include "support/WriteFailures.h"

#include "app/saving/SaveAsAccessory.h"
#include "app/saving/SaveAsFormat.h"
#include "app/saving/SavePanelFields.h"
#include "app/saving/SliceExporter.h"
#include "app/startup/UnplannedEnd.h"
#include "audio/codec/AudioFileLoopEditing.h"
#include "audio/codec/ByteOrder.h"
#include "audio/file/ContentsReader.h"
#include "audio/file/ContentsWriter.h"
#include "audio/flac/FlacTestStreams.h"
#include "support/Fixtures.h"
#include "support/InChildProcess.h"
#include "support/TestFiles.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <initializer_list>
#include <string_view>

#include <sys/resource.h>

namespace zorv {
namespace {

using namespace test;
namespace fs = std::filesystem;
using E = EditorCommand;

// What the document showed, and how each kind of dialog is answered.
struct Dialogs {
    std::vector<QString> alerts;       // each alert's text
    std::vector<QString> panels;       // each file panel's title
    std::vector<QString> panelMessages;
    QString alertButton = QStringLiteral("OK");
    std::function<int(QFileDialog&)> answerPanel = [](QFileDialog&) { return int(QDialog::Rejected); };

    DialogRunner runner()
    {
        return [this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                alerts.push_back(test::answerAlert(*box, alertButton).text);
                return 0;
            }
            auto& panel = static_cast<QFileDialog&>(dialog);
            panels.push_back(panel.windowTitle());
            panelMessages.push_back(SavePanelFields::message(panel));
            return answerPanel(panel);
        };
    }
};

// Chooses an entry of the Save As panel's format chooser and accepts.
std::function<int(QFileDialog&)> choosingFormat(int index)
{
    return [index](QFileDialog& panel) {
        auto* accessory = panel.findChild<SaveAsAccessory*>();
        if (!accessory)
            return int(QDialog::Rejected);
        accessory->popup()->setCurrentIndex(index);
        emit accessory->popup()->activated(index);
        return int(QDialog::Accepted);
    };
}

// A document over a copy of a file, with a window whose widget shows the
// document's dialogs, answered by `dialogs`.
struct SavingDocument {
    RecordingPlayer player;
    TestFolder folder;
    FakeWindows windows;
    QWidget shown;
    Dialogs dialogs;
    fs::path file;
    std::shared_ptr<AudioDocument> document;

    SavingDocument(const std::string& fixture, const std::string& name)
        : SavingDocument(name, [&](const fs::path& to) { fs::copy_file(fixturePath(fixture), to); })
    {
    }
    // Over the file `make` writes.
    SavingDocument(const std::string& name, const std::function<void(const fs::path&)>& make)
    {
        file = folder.path(name);
        make(file);
        document = AudioDocument::create(player, folder.defaults());
        document->read(file);
        document->makeWindowControllers(windows.factory());
        windows.last->parent = &shown;
        document->runDialog = dialogs.runner();
    }
    AudioEditorModel& model() { return document->model(); }
};

constexpr const char* loopFile = "libsndfile-loop-cue-16bit-stereo.wav";
constexpr FrameRange fileLoop{4410, 8820};

TEST(DocumentSaving, SaveAfterMovingTheLoopEndRewritesOnlyThatFieldAndClearsTheEditedMark)
{
    SavingDocument s(loopFile, "Take.wav");
    const std::string original = readFile(s.file);
    ASSERT_EQ(s.model().loopPoints.peek(), fileLoop);
    s.model().setLoop({fileLoop.lower, 9000});
    ASSERT_TRUE(s.document->isDocumentEdited());

    s.document->perform(E::save);

    EXPECT_FALSE(s.document->isDocumentEdited());
    EXPECT_EQ(s.windows.last->editedMarks, (std::vector<bool>{true, false}));
    EXPECT_TRUE(s.dialogs.alerts.empty());
    const std::string saved = readFile(s.file);
    ASSERT_EQ(saved.size(), original.size());
    std::vector<size_t> changed;
    for (size_t i = 0; i < saved.size(); ++i)
        if (saved[i] != original[i])
            changed.push_back(i);
    ASSERT_FALSE(changed.empty());
    EXPECT_LT(changed.back() - changed.front(), 4u) << "more than the loop end changed";
    const AudioFileContents reread = AudioDocument::readContents(s.file);
    EXPECT_EQ(AudioFileCodec::editorPositions(reread).loop, (FrameRange{fileLoop.lower, 9000}));
    // Later edits count from the saved state.
    s.model().undo();
    EXPECT_TRUE(s.document->isDocumentEdited());
}

// Appends a chunk of little-endian 32-bit words to a WAV file's bytes and
// grows the RIFF size to match.
void appendWavChunk(ByteString& wav, std::string_view id, std::initializer_list<uint32_t> words)
{
    size_t at = wav.size();
    wav.resize(at + 8 + 4 * words.size());
    std::copy(id.begin(), id.end(), wav.begin() + static_cast<std::ptrdiff_t>(at));
    storeU32(wav.data() + at + 4, static_cast<uint32_t>(4 * words.size()), false);
    for (at += 8; const uint32_t word : words) {
        storeU32(wav.data() + at, word, false);
        at += 4;
    }
    storeU32(wav.data() + 4, static_cast<uint32_t>(wav.size() - 8), false);
}

// 30 s of 16-bit stereo at 8 kHz with cue points at 5, 12 and 20 s and a
// sampler loop over 10 ..< 18 s (the record's end is its last frame).
void writeMarkedThirtySeconds(const fs::path& to)
{
    ByteString wav = AudioFileCodec::encodeWAV(rampBuffer(240'000, 2, 8000), pcm16);
    const uint32_t data = loadU32(reinterpret_cast<const uint8_t*>("data"), false);
    // Each cue point: id, position, chunk "data", chunk start, block start, frame.
    appendWavChunk(wav, "cue ",
                   {3, 1, 40'000, data, 0, 0, 40'000, 2, 96'000, data, 0, 0, 96'000, 3, 160'000, data, 0, 0, 160'000});
    // Sampler header (nine words, the eighth the loop count), then the loop:
    // id, type, first frame, last frame, fraction, play count.
    appendWavChunk(wav, "smpl", {0, 0, 125'000, 60, 0, 0, 0, 1, 0, 0, 0, 80'000, 143'999, 0, 0});
    std::ofstream(to, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()),
                                              static_cast<std::streamsize>(wav.size()));
}

TEST(DocumentSaving, APitchAndTimeChangeOfTheWholeFileSavesMarkersAndLoopWhereTheirAudioWent)
{
    SavingDocument s("Marked.wav", writeMarkedThirtySeconds);
    const AudioFileCodec::EditorPositions before = AudioFileCodec::editorPositions(AudioDocument::readContents(s.file));
    ASSERT_EQ(before.markers, (std::vector<int64_t>{40'000, 96'000, 160'000}));
    ASSERT_EQ(before.loop, (FrameRange{80'000, 144'000}));

    // Select All, Pitch / Time, 100 % stepped down to 90 %, Return, Save.
    s.document->perform(E::selectAll);
    s.document->perform(E::timeStretch);
    ASSERT_EQ(s.model().dialog.peek(), AudioEditorModel::Dialog::timeStretch);
    ASSERT_EQ(s.model().stretchMode.peek(), AudioEditorModel::StretchMode::clean);
    s.document->handleDialogKey({"down", Shortcut::shift}, "", false);
    ASSERT_EQ(s.model().stretchTimePercent.peek(), 90);
    s.document->handleDialogKey({"return", 0}, "", false);
    ASSERT_EQ(s.model().dialog.peek(), std::nullopt);
    s.document->perform(E::save);
    // The same positions as AIFF 16-bit, held by "MARK" and "INST".
    s.dialogs.answerPanel = choosingFormat(3);
    s.document->perform(E::saveAs);
    EXPECT_TRUE(s.dialogs.alerts.empty());

    for (const fs::path& file : {s.file, s.folder.path("Marked.aif")}) {
        SCOPED_TRACE(file.filename().string());
        // 4.5, 10.8 and 18 s; the loop 9 ..< 16.2 s.
        const AudioFileContents saved = AudioDocument::readContents(file);
        EXPECT_NEAR(static_cast<double>(saved.buffer.frameCount()), 216'000.0, 2.0);
        const AudioFileCodec::EditorPositions after = AudioFileCodec::editorPositions(saved);
        const int64_t expected[] = {36'000, 86'400, 144'000};
        ASSERT_EQ(after.markers.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(static_cast<double>(after.markers[i]), static_cast<double>(expected[i]), 2.0) << "marker " << i;
        ASSERT_TRUE(after.loop.has_value());
        EXPECT_NEAR(static_cast<double>(after.loop->lower), 72'000.0, 2.0);
        EXPECT_NEAR(static_cast<double>(after.loop->upper), 129'600.0, 2.0);
    }
}

TEST(DocumentSaving, ASaveIntoAReadOnlyFolderLeavesTheOriginalAndTheDocumentEdited)
{
    SavingDocument s(loopFile, "Take.wav");
    const std::string original = readFile(s.file);
    s.model().setLoop({fileLoop.lower, 9000});
    {
        ReadOnlyFolder readOnly(s.folder.path(""));
        if (!readOnly.ok())
            GTEST_SKIP() << "this process writes in read-only folders";
        s.document->perform(E::save);
    }
    EXPECT_EQ(readFile(s.file), original);
    EXPECT_TRUE(s.document->isDocumentEdited());
    ASSERT_EQ(s.dialogs.alerts.size(), 1u);
    EXPECT_FALSE(s.dialogs.alerts[0].trimmed().isEmpty());
    EXPECT_EQ(s.document->fileURL(), s.file);
}

// A file-size limit (`ulimit -f`) below the file: in a process set up as the
// editor's start sets itself up, the save fails as any failed save does and
// the process goes on; a save once the limit is lifted writes the file.
TEST(DocumentSaving, ASaveOverTheFileSizeLimitFailsAndTheEditorGoesOn)
{
    inChildProcess([] {
        UnplannedEnd::neverEndAtTheFileSizeLimit();
        SavingDocument s(loopFile, "Take.wav");
        const std::string original = readFile(s.file);
        s.model().setLoop({fileLoop.lower, 9000});
        rlimit limit {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlimit before = limit;
        limit.rlim_cur = original.size() / 4;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);

        s.document->perform(E::save);

        EXPECT_EQ(readFile(s.file), original);
        EXPECT_TRUE(s.document->isDocumentEdited());
        ASSERT_EQ(s.dialogs.alerts.size(), 1u);
        EXPECT_TRUE(s.dialogs.alerts[0].contains(QStringLiteral("Take.wav"))) << s.dialogs.alerts[0].toStdString();
        EXPECT_EQ(namesStartingWith(s.folder.path(""), ".zorv-"), std::vector<std::string>{})
            << "the save left its temporary";

        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
        s.document->perform(E::save);
        EXPECT_FALSE(s.document->isDocumentEdited());
        const AudioFileContents saved = ContentsReader::read(s.file);
        EXPECT_EQ(AudioFileCodec::editorPositions(saved).loop, (FrameRange{fileLoop.lower, 9000}));
        EXPECT_EQ(s.dialogs.alerts.size(), 1u);
        EXPECT_EQ(namesStartingWith(s.folder.path(""), ".zorv-"), std::vector<std::string>{});
    });
}

TEST(DocumentSaving, SaveAsAiff16TakesTheNewFormatNameAndTitle)
{
    SavingDocument s(loopFile, "Song.wav");
    const std::string original = readFile(s.file);
    s.model().select({0, 100});
    s.model().silence();
    s.dialogs.answerPanel = choosingFormat(3);

    s.document->perform(E::saveAs);

    const fs::path aif = s.folder.path("Song.aif");
    EXPECT_EQ(s.dialogs.panels, (std::vector<QString>{QStringLiteral("Save As")}));
    EXPECT_EQ(s.document->fileURL(), aif);
    EXPECT_EQ(s.document->displayName(), "Song.aif");
    EXPECT_EQ(s.document->fileStem(), "Song");
    EXPECT_EQ(s.windows.last->fileChanges, 1);
    EXPECT_FALSE(s.document->isDocumentEdited());
    EXPECT_EQ(s.document->statusText().substr(0, 14), "AIFF \u00B7 16-bit");
    EXPECT_EQ(s.folder.defaults().string(SaveAsFormat::defaultsKey), "aiff16");
    EXPECT_EQ(readFile(s.file), original) << "Save As changed the file it came from";
    const AudioFileContents written = AudioDocument::readContents(aif);
    EXPECT_EQ(written.format.container, AudioContainer::aiff);
    EXPECT_EQ(AudioFileCodec::editorPositions(written).loop, fileLoop);
    EXPECT_EQ(written.buffer, s.model().buffer.peek());

    // A Save now writes the AIFF file in place.
    s.model().undo();
    s.document->perform(E::save);
    EXPECT_EQ(AudioDocument::readContents(aif).buffer, s.model().buffer.peek());
    EXPECT_EQ(s.dialogs.panels.size(), 1u);
}

// A 32-bit FLAC stays one through Save, and every sample the editor left as
// it was keeps all its bits (decoded by libFLAC); the document writes the
// bytes the codec tool writes for the same file.
TEST(DocumentSaving, A32BitFlacKeepsItsDepthAndEveryBitOfTheSamplesLeftAsTheyWere)
{
    test::FlacTestStream source;
    source.bits = 32;
    source.channels = 2;
    source.rate = 48000;
    source.samples = test::fullPrecisionSamples(32, 2, 3001);
    SavingDocument s("Deep.flac", [&](const fs::path& to) { test::writeFlacStream(to, source); });
    const fs::path byTool = s.folder.path("tool.flac");
    ContentsWriter::write(ContentsReader::read(s.file), byTool);

    // Reversed twice: edited, with every sample back where it was.
    s.model().reverse();
    s.model().reverse();
    ASSERT_TRUE(s.document->isDocumentEdited());
    s.document->perform(E::save);
    EXPECT_TRUE(s.dialogs.alerts.empty());
    EXPECT_FALSE(s.document->isDocumentEdited());
    test::FlacTestStream saved = test::readFlacStream(s.file);
    EXPECT_EQ(saved.bits, 32u);
    EXPECT_EQ(saved.channels, 2u);
    EXPECT_TRUE(saved.samples == source.samples) << "an unedited sample lost bits";
    EXPECT_EQ(readFile(s.file), readFile(byTool));

    // Frames 100 ..< 200 silenced: those samples are 0, the others as they were.
    s.model().select({100, 200});
    s.model().silence();
    s.document->perform(E::save);
    saved = test::readFlacStream(s.file);
    std::vector<FLAC__int32> expected = source.samples;
    std::fill(expected.begin() + 200, expected.begin() + 400, 0);
    EXPECT_EQ(saved.bits, 32u);
    EXPECT_TRUE(saved.samples == expected) << "a sample other than the silenced ones changed";
}

TEST(DocumentSaving, SavingAFormatThatCannotBeWrittenAsksForAnotherAndACancelKeepsEverything)
{
    SavingDocument s("lame-128k-stereo.mp3", "Live.mp3");
    const std::string original = readFile(s.file);
    s.model().select({0, 100});
    s.model().silence();

    s.document->perform(E::save);

    EXPECT_EQ(s.dialogs.panels, (std::vector<QString>{QStringLiteral("Save As")}));
    EXPECT_EQ(s.dialogs.panelMessages.back(), QStringLiteral("MP3 files can't be written: choose a format."));
    EXPECT_EQ(readFile(s.file), original);
    EXPECT_TRUE(s.document->isDocumentEdited());
    EXPECT_EQ(s.document->fileURL(), s.file);
}

TEST(DocumentSaving, TheEqualiserQuestionComesFirstAndItsAnswerDecides)
{
    struct Case {
        const char* button;
        bool written;
        bool eqStillOn;
    };
    const Case cases[] = {
        {"Apply EQ and Save", true, false},
        {"Save Without EQ", true, true},
        {"Cancel", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        SavingDocument s("sox-sine-16bit-mono.wav", "Sine.wav");
        s.model().select({0, 100});
        s.model().silence();
        s.model().selectNone();
        const std::string original = readFile(s.file);
        const AudioEditorBuffer before = s.model().buffer.peek();
        s.model().toggleEq();
        EqSettings cut;
        cut.lowCut.on = true;
        s.document->eq().set(cut);
        ASSERT_TRUE(s.document->eqPending());
        s.dialogs.alertButton = QString::fromUtf8(c.button);

        s.document->perform(E::save);

        EXPECT_EQ(s.dialogs.alerts, (std::vector<QString>{QStringLiteral("The EQ is not applied")}));
        EXPECT_EQ(readFile(s.file) != original, c.written);
        EXPECT_EQ(s.model().eqEnabled.peek(), c.eqStillOn);
        // Only the applied equaliser changes the audio that was written.
        EXPECT_EQ(s.model().buffer.peek() != before, !c.eqStillOn);
        if (c.written) {
            // What the model holds, within the file's 16-bit steps.
            const AudioEditorBuffer saved = AudioDocument::readContents(s.file).buffer;
            const AudioEditorBuffer held = s.model().buffer.peek();
            ASSERT_EQ(saved.sampleCount(), held.sampleCount());
            for (int64_t i = 0; i < held.sampleCount(); ++i)
                ASSERT_NEAR(saved.samples()[size_t(i)], held.samples()[size_t(i)], 1.0 / 32768) << i;
        }
    }
}

TEST(DocumentSaving, SaveSelectionWritesBesideTheFileAndLeavesTheDocument)
{
    SavingDocument s(loopFile, "Take 3.wav");
    s.model().select({1000, 1500});
    s.dialogs.answerPanel = [](QFileDialog&) { return int(QDialog::Accepted); };

    s.document->perform(E::saveSelection);

    const AudioFileContents clip = AudioDocument::readContents(s.folder.path("Take 3 selection.wav"));
    EXPECT_EQ(clip.buffer.frameCount(), 500);
    EXPECT_EQ(s.document->fileURL(), s.file);
    EXPECT_FALSE(s.document->isDocumentEdited());
    EXPECT_EQ(s.windows.last->fileChanges, 0);
}

TEST(DocumentSaving, SavingSlicesWritesThemAndShowsTheNotice)
{
    SavingDocument s(loopFile, "Drums.wav");
    s.model().sliceMode.set(AudioEditorSlicer::Mode::grid);
    s.model().toggleSlicer();
    s.model().slicesName.set("Kick");
    ASSERT_TRUE(s.document->isEnabled(E::saveSlices));
    const auto slices = s.model().slices.peek();
    ASSERT_GT(slices.size(), 1u);

    s.document->perform(E::saveSlices);

    const fs::path folder = s.folder.path("Drums.slices");
    const auto notice = s.model().slicerNotice.peek();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->folder, folder);
    EXPECT_EQ(notice->text, "Saved " + std::to_string(slices.size()) + " slices to \u201CDrums.slices\u201D");
    for (size_t i = 0; i < slices.size(); ++i) {
        const auto stem = SliceExporter::sliceFileStem("Kick", int64_t(i), int64_t(slices.size()));
        EXPECT_EQ(AudioDocument::readContents(folder / (stem + ".wav")).buffer.frameCount(),
                  slices[i].upper - slices[i].lower) << stem;
    }
    EXPECT_FALSE(s.document->isDocumentEdited());
}

TEST(DocumentSaving, WithoutAWindowOnlyASaveInPlaceWrites)
{
    RecordingPlayer player;
    TestFolder folder;
    auto document = openedDocument(player, folder, rampBuffer(4410, 1, 44100));
    document->runDialog = [](QDialog&) {
        ADD_FAILURE() << "a dialog was shown without a window";
        return int(QDialog::Rejected);
    };
    document->model().select({0, 100});
    document->model().silence();
    document->perform(E::saveSelection);
    document->perform(E::saveAs);
    EXPECT_FALSE(fs::exists(folder.path("take selection.wav")));
    EXPECT_TRUE(document->isDocumentEdited());
    document->perform(E::save);
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(AudioDocument::readContents(folder.path("take.wav")).buffer, document->model().buffer.peek());
}

} // namespace
} // namespace zorv
