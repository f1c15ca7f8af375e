#include "SaveTestFiles.h"

#include "app/saving/FolderBookmarks.h"
#include "app/saving/SavePanelFields.h"
#include "app/saving/SliceExporter.h"
#include "dsp/ops/AudioEditorOps.h"
#include "platform/UserDefaults.h"
#include "support/Fixtures.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

#include <cmath>

namespace zorv {
namespace {

using namespace test;
namespace fs = std::filesystem;

// A document "Drums.wav" (the 24-bit test WAV) in a folder of its own, with
// a Trash in a home folder of its own.
struct SliceDocument {
    TempFolder home;
    TempFolder folder;
    ScopedEnvironment homeVariable{"HOME", home.path().string()};
    ScopedEnvironment dataVariable{"XDG_DATA_HOME", (home.path() / ".local" / "share").string()};
    platform::UserDefaults defaults{home / "defaults.json"};
    QWidget window;
    fs::path file = folder / "Drums.wav";
    AudioFileContents contents;
    AudioEditorBuffer buffer;

    explicit SliceDocument(const ByteString& bytes = cueSmplListWav())
    {
        writeFile(file, bytes);
        contents = readContents(file);
        buffer = contents.buffer;
        contents.buffer = AudioEditorBuffer();
    }

    fs::path trashed(const std::string& name) const { return home.path() / ".local/share/Trash/files" / name; }

    SliceExporter::Export request(std::vector<FrameRange> slices, std::string name)
    {
        SliceExporter::Export e;
        e.window = &window;
        e.file = file;
        e.fileStem = file.stem().string();
        e.contents = contents;
        e.slices = std::move(slices);
        e.name = std::move(name);
        e.audio = [this] { return SliceExporter::SliceAudio{buffer, 0, 0}; };
        e.confirmEq = [] { return true; };
        e.confirmReplace = [](const fs::path&, const std::vector<fs::path>&) { return true; };
        e.defaults = &defaults;
        e.run = [](QDialog&) {
            ADD_FAILURE() << "a dialog was shown";
            return int(QDialog::Rejected);
        };
        return e;
    }
};

std::vector<FrameRange> evenSlices(int64_t count, int64_t frames)
{
    std::vector<FrameRange> slices;
    for (int64_t i = 0; i < count; ++i)
        slices.push_back({i * frames / count, (i + 1) * frames / count});
    return slices;
}

TEST(SliceExporter, SliceFileNames)
{
    struct Case {
        const char* name;
        int64_t count, index;
        const char* expected;
    };
    const Case cases[] = {
        {"Kick", 5, 0, "Kick-01"},
        {"Kick", 12, 11, "Kick-12"},
        {"Kick", 9, 8, "Kick-09"},
        {"Kick", 10, 9, "Kick-10"},
        {"Kick", 100, 6, "Kick-007"},
        {"Kick", 100, 99, "Kick-100"},
        {"Loops/Take: 2", 3, 2, "Loops-Take- 2-03"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SliceExporter::sliceFileStem(c.name, c.index, c.count), c.expected) << c.name << " " << c.index;
}

TEST(SliceExporter, TwelveSlicesReplaceOnlyTheEarlierAudioFiles)
{
    SliceDocument s;
    const fs::path slicesFolder = s.folder / "Drums.slices";
    fs::create_directory(slicesFolder);
    for (const char* name : {"Kick-01.wav", "old take.wav", "loop.AIF", "notes.txt"})
        writeFile(slicesFolder / name, text(name));

    std::vector<fs::path> offered;
    auto request = s.request(evenSlices(12, wavFrames), "Kick");
    request.confirmReplace = [&](const fs::path& folder, const std::vector<fs::path>& files) {
        EXPECT_EQ(folder, slicesFolder);
        offered = files;
        return true;
    };
    request.audio = [&] { return SliceExporter::SliceAudio{s.buffer, 30, 1000}; };
    const auto notice = SliceExporter::run(request);

    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, "Saved 12 slices to “Drums.slices”");
    EXPECT_EQ(notice->folder, slicesFolder);
    EXPECT_EQ(offered, (std::vector<fs::path>{slicesFolder / "Kick-01.wav", slicesFolder / "loop.AIF",
                           slicesFolder / "old take.wav"}));
    // Earlier audio files went to the Trash (the old Kick-01 too); the text file stayed.
    for (const char* name : {"Kick-01.wav", "old take.wav", "loop.AIF"})
        EXPECT_EQ(readFile(s.trashed(name)), text(name)) << name;
    EXPECT_EQ(readFile(slicesFolder / "notes.txt"), text("notes.txt"));
    EXPECT_FALSE(fs::exists(slicesFolder / "old take.wav"));

    const auto slices = evenSlices(12, wavFrames);
    for (size_t i = 0; i < slices.size(); ++i) {
        const fs::path file = slicesFolder / SliceExporter::sliceFileStem("Kick", int64_t(i), 12);
        SCOPED_TRACE(file.string());
        const AudioFileContents written = readContents(file.string() + ".wav");
        EXPECT_EQ(written.format.encoding, s.contents.format.encoding);
        // Cut and faded (a fade-out longer than the slice covers all of it).
        const AudioEditorBuffer expected = AudioEditorOps::sliceFaded(AudioEditorOps::slice(s.buffer, slices[i]), 30, 1000);
        ASSERT_EQ(written.buffer.sampleCount(), expected.sampleCount());
        for (int64_t k = 0; k < expected.sampleCount(); ++k)
            ASSERT_NEAR(written.buffer.samples()[size_t(k)], expected.samples()[size_t(k)], 1.0 / (1 << 23)) << k;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(slicesFolder), fs::directory_iterator()), 13);
}

TEST(SliceExporter, TheReplaceQuestionCountsTheFilesAndItsCancelWritesNothing)
{
    for (int64_t count : {1, 3}) {
        QWidget window;
        QString text, informative;
        const bool replace = SliceExporter::askToReplace(&window, "/x/Drums.slices", count, [&](QDialog& dialog) {
            auto& box = static_cast<QMessageBox&>(dialog);
            text = box.text();
            informative = box.informativeText();
            for (QAbstractButton* b : box.buttons())
                if (b->text() == "Cancel")
                    b->click();
            return 0;
        });
        EXPECT_FALSE(replace);
        EXPECT_EQ(text, "Replace the slices in “Drums.slices”?");
        EXPECT_EQ(informative, count == 1 ? "The folder already holds 1 audio file. They will be moved to the Trash."
                                          : "The folder already holds 3 audio files. They will be moved to the Trash.");
    }

    SliceDocument s;
    const fs::path slicesFolder = s.folder / "Drums.slices";
    fs::create_directory(slicesFolder);
    writeFile(slicesFolder / "Kick-01.wav", text("old"));
    auto request = s.request(evenSlices(2, wavFrames), "Kick");
    request.confirmReplace = [](const fs::path&, const std::vector<fs::path>&) { return false; };
    EXPECT_FALSE(SliceExporter::run(request));
    EXPECT_EQ(readFile(slicesFolder / "Kick-01.wav"), text("old"));
    EXPECT_FALSE(fs::exists(slicesFolder / "Kick-02.wav"));
}

TEST(SliceExporter, SliceFilesTakeTheDocumentsExtensionOrWav)
{
    struct Case {
        const char* fixture;
        const char* fileName;
        const char* sliceName;
        const char* typeName;
    };
    const Case cases[] = {
        {"lame-128k-stereo.mp3", "Live.mp3", "Live-01.wav", "WAV"},
        {"flac-16bit-stereo-tagged.flac", "Kit.flac", "Kit-01.flac", "FLAC"},
        {"sox-sine-16bit-mono.wav", "Drums.WAV", "Drums-01.WAV", "WAV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        SliceDocument s;
        fs::remove(s.file);
        s.file = s.folder / c.fileName;
        fs::copy_file(fixturePath(c.fixture), s.file);
        s.contents = readContents(s.file);
        s.buffer = s.contents.buffer;
        const auto notice = SliceExporter::run(s.request({{0, 500}}, s.file.stem().string()));
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->text, "Saved 1 slice to “" + s.file.stem().string() + ".slices”");
        const AudioFileContents written = readContents(s.folder / (s.file.stem().string() + ".slices") / c.sliceName);
        EXPECT_EQ(written.format.typeName, c.typeName);
        EXPECT_EQ(written.buffer.frameCount(), 500);
    }
}

TEST(SliceExporter, AFolderThatCannotBeMadeIsShownAndStopsTheExport)
{
    SliceDocument s;
    writeFile(s.folder / "Drums.slices", text("a file where the folder would go"));
    auto request = s.request(evenSlices(3, wavFrames), "Kick");
    QString shown;
    request.run = [&](QDialog& dialog) {
        shown = static_cast<QMessageBox&>(dialog).text();
        return 0;
    };
    EXPECT_FALSE(SliceExporter::run(request));
    EXPECT_TRUE(shown.startsWith("The folder “Drums.slices” could not be created: ")) << shown.toStdString();
}

TEST(SliceExporter, AFolderNotYetGrantedIsAskedForOnceAndRemembered)
{
    SliceDocument s;
    // Writable only where a started grant covers it.
    const auto granted = [](const fs::path& path) {
        for (const std::string& folder : FolderBookmarks::started()) {
            if (FolderBookmarks::covers(folder, path))
                return true;
        }
        return false;
    };
    int panels = 0;
    QString message, accept;
    auto request = s.request(evenSlices(2, wavFrames), "Kick");
    request.isWritable = granted;
    request.run = [&](QDialog& dialog) {
        auto& panel = static_cast<QFileDialog&>(dialog);
        ++panels;
        message = SavePanelFields::message(panel);
        accept = panel.labelText(QFileDialog::Accept);
        panel.setDirectory(QString::fromStdString(s.folder.path().string()));
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(SliceExporter::run(request));
    EXPECT_EQ(panels, 1);
    EXPECT_EQ(message, QString::fromStdString("Saving slices writes the folder “Drums.slices” in “"
                           + s.folder.path().filename().string()
                           + "”. Click Allow to let Zorv Audio Editor write in this folder."));
    EXPECT_EQ(accept, "Allow");
    EXPECT_EQ(FolderBookmarks(s.defaults).folders().front(), FolderBookmarks::standardized(s.folder.path()));
    EXPECT_TRUE(fs::exists(s.folder / "Drums.slices" / "Kick-02.wav"));

    // The next export into the same folder writes at once.
    request.confirmReplace = [](const fs::path&, const std::vector<fs::path>&) { return true; };
    EXPECT_TRUE(SliceExporter::run(request));
    EXPECT_EQ(panels, 1);
}

} // namespace
} // namespace zorv
