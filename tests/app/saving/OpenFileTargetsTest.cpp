// A file open in a window is that window's: Save As, Save Selection and the
// slice export never write over it, whatever name leads to it (a symbolic
// link, a hard link) and whichever document asks, its own included.
#include "app/document/DocumentController.h"
#include "app/document/DocumentTestSupport.h"
#include "app/saving/SavePanelFields.h"
#include "support/MainLoop.h"
#include "support/TestFiles.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace zorv {
namespace {

using namespace test;
namespace fs = std::filesystem;
using E = EditorCommand;

std::string openElsewhere(const std::string& name)
{
    return "The file “" + name + "” is open in another window.";
}

// Two documents open in their windows, a.wav and b.wav, with other names
// for each; the first one's window is shown. Panels take the name in
// `typed`; alerts are recorded and answered with `button`.
class OpenFileTargets : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_symlink("a.wav", folder.path("la.wav"));
        fs::create_symlink("b.wav", folder.path("alias.wav"));
        fs::create_hard_link(b, folder.path("hb.wav"));
        first = open(a);
        second = open(b);
        ASSERT_TRUE(first && second);
        static_cast<FakeWindow*>(first->window())->parent = &shown;
        first->runDialog = [this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                alerts.push_back(box->text().toStdString());
                for (QAbstractButton* candidate : box->buttons())
                    if (candidate->text() == button)
                        candidate->click();
                return 0;
            }
            SavePanelFields::setName(static_cast<QFileDialog&>(dialog), typed);
            return int(QDialog::Accepted);
        };
    }

    std::shared_ptr<AudioDocument> open(const fs::path& file)
    {
        std::shared_ptr<AudioDocument> opened;
        bool done = false;
        controller.openDocument(file, [&](auto document, auto) {
            opened = document;
            done = true;
        });
        EXPECT_TRUE(runMainLoopUntil([&] { return done; }));
        return opened;
    }

    // Every file in the folder with a digest of its bytes (a link read through).
    std::map<std::string, std::size_t> everything() const
    {
        std::map<std::string, std::size_t> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder.path("")))
            if (entry.is_regular_file() && !entry.path().filename().string().starts_with("defaults.json"))
                files[fs::relative(entry.path(), folder.path("")).string()] =
                    std::hash<std::string>{}(readFile(entry.path()));
        return files;
    }

    RecordingPlayer player;
    TestFolder folder;
    FakeWindows windows;
    DocumentController controller{windows.factory(), player, folder.defaults()};
    const fs::path a = folder.writeWav("a.wav", rampBuffer(4410, 1, 44100));
    const fs::path b = folder.writeWav("b.wav", rampBuffer(2000, 2, 44100));
    std::shared_ptr<AudioDocument> first, second;
    QWidget shown;
    QString typed;
    QString button = QStringLiteral("OK");
    std::vector<std::string> alerts;
};

TEST_F(OpenFileTargets, SaveSelectionNeverWritesOverAnOpenFile)
{
    first->model().select({0, 1000});
    // Its own file, by name and through a link; the other window's by name,
    // through a symbolic link and through a hard link.
    for (const char* name : {"a.wav", "la.wav", "b.wav", "alias.wav", "hb.wav"}) {
        SCOPED_TRACE(name);
        alerts.clear();
        const auto before = everything();
        typed = QString::fromUtf8(name);

        first->perform(E::saveSelection);

        EXPECT_EQ(alerts, std::vector<std::string>{openElsewhere(name)});
        EXPECT_EQ(everything(), before);
        EXPECT_TRUE(fs::is_symlink(folder.path("la.wav")) && fs::is_symlink(folder.path("alias.wav")));
    }
    EXPECT_EQ(first->model().frameCount(), 4410);
    EXPECT_FALSE(first->isDocumentEdited());

    // A file no window holds is written.
    alerts.clear();
    typed = QStringLiteral("c.wav");
    first->perform(E::saveSelection);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(AudioDocument::readContents(folder.path("c.wav")).buffer.frameCount(), 1000);
}

TEST_F(OpenFileTargets, SaveAsThroughALinkToAnotherWindowsFileIsRefused)
{
    const auto before = everything();
    first->model().select({0, 100});
    first->model().silence();
    typed = QStringLiteral("alias.wav");

    first->perform(E::saveAs);

    EXPECT_EQ(alerts, std::vector<std::string>{openElsewhere("alias.wav")});
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(fs::is_symlink(folder.path("alias.wav")));
    EXPECT_EQ(first->fileURL(), a);
    EXPECT_TRUE(first->isDocumentEdited());
}

TEST_F(OpenFileTargets, SlicesAreNotWrittenOverOrTrashedWhenOpenInAWindow)
{
    // The slices of a.wav go to a.slices/a-01.wav, a-02.wav, ...: earlier
    // slices there are moved to the Trash (once the person agrees), and the
    // new ones written.
    fs::create_directory(folder.path("a.slices"));
    const fs::path sliceOne = folder.writeWav("a.slices/a-01.wav", rampBuffer(300, 1, 44100));
    const fs::path sliceNine = folder.writeWav("a.slices/a-09.wav", rampBuffer(300, 1, 44100));
    first->model().sliceMode.set(AudioEditorSlicer::Mode::grid);
    first->model().toggleSlicer();
    first->model().sliceDivisions.set(4);
    first->model().slicesName.set("a");
    ASSERT_TRUE(first->isEnabled(E::saveSlices));
    ASSERT_EQ(first->model().slices.peek().size(), 4u);
    button = QStringLiteral("Replace");

    struct Case {
        const char* name;
        fs::path file;
        bool ownFile;
    };
    // One the export writes over, one it would move to the Trash, and the
    // document's own file reached through a link among the slices.
    for (const Case& c : {Case{"a-01.wav", sliceOne, false}, Case{"a-09.wav", sliceNine, false},
                          Case{"a-02.wav", folder.path("a.slices/a-02.wav"), true}}) {
        SCOPED_TRACE(c.name);
        if (c.ownFile)
            fs::create_symlink("../a.wav", c.file);
        const auto held = c.ownFile ? nullptr : open(c.file);
        ASSERT_TRUE(c.ownFile || held);
        alerts.clear();
        const auto before = everything();

        first->perform(E::saveSlices);

        EXPECT_EQ(alerts, std::vector<std::string>{openElsewhere(c.name)});
        EXPECT_EQ(everything(), before);
        EXPECT_FALSE(first->model().slicerNotice.peek());
        if (held)
            controller.closeDocument(*held);
        else
            fs::remove(c.file);
    }

    // With none of them open, the export goes ahead.
    alerts.clear();
    first->perform(E::saveSlices);
    EXPECT_TRUE(first->model().slicerNotice.peek());
    EXPECT_FALSE(fs::exists(sliceNine));
}

} // namespace
} // namespace zorv
