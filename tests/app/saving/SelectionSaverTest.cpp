/*
 * Saves a selected range as a file of its own and reads that file back. SelectionSaver::run gets
 * the range, the audio and the equaliser question as callables, and a runner that accepts the name
 * the panel suggests, so the suggestion also decides where the file lands. The contents are passed
 * with their buffer emptied, which leaves the audio callable as the source of the samples. The
 * last test calls write directly, to see the error it throws when something to save is absent.
 */
#include "SaveTestFiles.h"

#include "app/saving/SavePanelFields.h"
#include "app/saving/SelectionSaver.h"
#include "app/saving/ClipWriter.h"
#include "dsp/ops/AudioEditorOps.h"
#include "support/Fixtures.h"

#include <QFileDialog>
#include <QWidget>

namespace zorv {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Answers the Save Selection panel with its own suggestion, noting it.
struct PanelRecord {
    int shown = 0;
    QString title, name, message;
};

// The runner keeps a reference to `record`, which therefore has to outlive it. It types nothing:
// the name noted is the panel's own suggestion, and accepting leaves it as it is.
DialogRunner acceptingSuggestion(PanelRecord& record, bool accept = true)
{
    return [&record, accept](QDialog& dialog) {
        auto& panel = static_cast<QFileDialog&>(dialog);
        ++record.shown;
        record.title = panel.windowTitle();
        record.name = SavePanelFields::name(panel);
        record.message = SavePanelFields::message(panel);
        return int(accept ? QDialog::Accepted : QDialog::Rejected);
    };
}

TEST(SelectionSaver, ASelectionOfA24BitWavIsA24BitWavOfThoseFramesOnly)
{
    TempFolder folder;
    const fs::path file = folder / "Take 3.wav";
    writeFile(file, cueSmplListWav());
    AudioFileContents contents = readContents(file);
    const AudioEditorBuffer buffer = contents.buffer;
    contents.buffer = AudioEditorBuffer();

    QWidget window;
    PanelRecord record;
    // The range ends before its second number: {100, 350} is the 250 frames from 100 to 349.
    const auto written = SelectionSaver::run({&window, contents, file, "Take 3",
        [] { return std::optional<FrameRange>(FrameRange{100, 350}); }, [&] { return buffer; }, [] { return true; },
        acceptingSuggestion(record), {}});

    EXPECT_EQ(record.title, "Save Selection As");
    EXPECT_EQ(record.name, "Take 3 selection.wav");
    EXPECT_TRUE(record.message.isEmpty());
    ASSERT_EQ(written, folder / "Take 3 selection.wav");
    const AudioFileContents clip = readContents(*written);
    EXPECT_EQ(clip.format.encoding, contents.format.encoding);
    EXPECT_EQ(clip.buffer, AudioEditorOps::slice(buffer, {100, 350}));
    std::vector<std::string> ids;
    for (const AudioFileChunk& chunk : clip.chunks)
        ids.push_back(chunk.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"fmt ", "data"}));
    // The selection covers the cue points at 100 and 300 and part of the loop from 200 to 699, so
    // their absence shows that a clip drops them, not that they lay outside it.
    EXPECT_TRUE(clip.positions.empty());
    EXPECT_FALSE(clip.loop);
    // The document's own file is not touched.
    EXPECT_EQ(readBytes(file), cueSmplListWav());
}

TEST(SelectionSaver, FormatsThatCannotBeWrittenGoToWavAndOthersKeepTheirOwn)
{
    struct Case {
        const char* fixture;
        const char* fileName;
        const char* suggested;
        const char* message;
        const char* writtenType;
    };
    // The suggested name keeps the extension as the document spells it, so "Take.WAV" leads to
    // "Take selection.WAV"; only the MP3 row changes its extension and gets a message.
    const Case cases[] = {
        {"lame-128k-stereo.mp3", "Live.mp3", "Live selection.wav",
            "MP3 files can't be written: the selection is saved as WAV.", "WAV"},
        {"flac-16bit-stereo-tagged.flac", "Kit.flac", "Kit selection.flac", "", "FLAC"},
        {"sox-sine-16bit-mono.wav", "Take.WAV", "Take selection.WAV", "", "WAV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        TempFolder folder;
        const fs::path file = folder / c.fileName;
        fs::copy_file(fixturePath(c.fixture), file);
        AudioFileContents contents = readContents(file);
        const AudioEditorBuffer buffer = contents.buffer;
        contents.buffer = AudioEditorBuffer();

        QWidget window;
        PanelRecord record;
        const auto written = SelectionSaver::run({&window, contents, file, fs::path(c.fileName).stem().string(),
            [] { return std::optional<FrameRange>(FrameRange{1000, 3000}); }, [&] { return buffer; }, [] { return true; },
            acceptingSuggestion(record), {}});
        EXPECT_EQ(record.name, c.suggested);
        EXPECT_EQ(record.message, c.message);
        ASSERT_EQ(written, folder / c.suggested);
        const AudioFileContents clip = readContents(*written);
        // The type is read from the written bytes, so a file that merely carries the right
        // extension does not pass.
        EXPECT_EQ(clip.format.typeName, c.writtenType);
        EXPECT_EQ(clip.buffer.frameCount(), 2000);
        EXPECT_EQ(clip.buffer.channels, buffer.channels);
    }
}

TEST(SelectionSaver, TheEqualiserAnswerDecidesWhatIsWritten)
{
    struct Case {
        const char* name;
        bool goOn;
        bool applies;
        bool panelAccepted;
    };
    // The two cancels stop at different points: "cancelled" ends at the equaliser question, before
    // a panel is shown, and "panel cancelled" shows the panel once and writes nothing.
    const Case cases[] = {
        {"applied to the selection", true, true, true},
        {"cancelled", false, false, true},
        {"panel cancelled", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder / "Take.wav";
        writeFile(file, cueSmplListWav());
        AudioFileContents contents = readContents(file);
        AudioEditorBuffer buffer = contents.buffer;
        contents.buffer = AudioEditorBuffer();
        // Changes the same `buffer` that the audio callable returns, so run has to fetch the audio
        // after this answer: samples fetched earlier would lack the halving and differ from the
        // slice compared below. The comparison can be exact because the test samples halve to
        // whole 24-bit values, for example -4,000,000 to -2,000,000.
        const auto confirm = [&] {
            if (c.applies) // the equaliser written into the selection: here, a halving
                buffer = AudioEditorOps::scaled(buffer, {0, 500}, 0.5);
            return c.goOn;
        };

        QWidget window;
        PanelRecord record;
        const auto written = SelectionSaver::run({&window, contents, file, "Take",
            [] { return std::optional<FrameRange>(FrameRange{0, 500}); }, [&] { return buffer; }, confirm,
            acceptingSuggestion(record, c.panelAccepted), {}});
        EXPECT_EQ(record.shown, c.goOn ? 1 : 0);
        if (!c.goOn || !c.panelAccepted) {
            EXPECT_FALSE(written);
            EXPECT_FALSE(fs::exists(folder / "Take selection.wav"));
            // The remaining checks need a written file, which neither of the cancelled rows has.
            continue;
        }
        ASSERT_TRUE(written);
        EXPECT_EQ(readContents(*written).buffer, AudioEditorOps::slice(buffer, {0, 500}));
    }
}

TEST(SelectionSaver, WithoutContentsOrRangeNothingIsWritten)
{
    TempFolder folder;
    const AudioEditorBuffer buffer(SampleVector(100, 0.1f), 1, 44100);
    const AudioFileContents contents = readContents(fixturePath("sox-sine-16bit-mono.wav"));
    // Each row leaves out one of the two, and the other is usable, so the error can come only from
    // the absent one. The optionals are spelled out because a braced list needs tuples of one and
    // the same type.
    for (const auto& [name, c, range] :
        {std::tuple{"no contents", std::optional<AudioFileContents>(), std::optional<FrameRange>(FrameRange{0, 10})},
            std::tuple{"no range", std::optional<AudioFileContents>(contents), std::optional<FrameRange>()}}) {
        SCOPED_TRACE(name);
        try {
            SelectionSaver::write(c, buffer, range, folder / "x.wav");
            // Reached only when write returns without throwing. It does not end the test, so the
            // check for a leftover "x.wav" still runs.
            ADD_FAILURE() << "wrote";
        } catch (const AudioFileError& error) {
            EXPECT_STREQ(error.what(), "This audio format is not supported (no selection).");
        }
        EXPECT_FALSE(fs::exists(folder / "x.wav"));
    }
}

} // namespace
} // namespace zorv
