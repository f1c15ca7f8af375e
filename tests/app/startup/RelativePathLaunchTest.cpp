// Started as `zorv-audio-editor take.wav` from the file's folder: the
// document holds the file by its absolute path, so the recent list, the save
// panels and the slice export all find its folder, whatever the current
// folder is later.
#include "app/document/DocumentTestSupport.h"
#include "app/shell/ShellTestSupport.h"

#include "app/shell/AppDelegate.h"
#include "app/shell/DocumentWindowController.h"
#include "app/shell/DropWindowController.h"
#include "platform/defaults/UserDefaults.h"
#include "support/InFolder.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace zorv {
namespace {

namespace fs = std::filesystem;
using E = EditorCommand;

// One thing put before the user, in the order it came. The folder stays empty for alerts and
// message boxes, which have none.
struct Shown {
    QString title;
    fs::path folder; // a file panel's folder
};

TEST(RelativePathLaunch, AFileNamedFromItsFolderKeepsThatFolder)
{
    test::TestFolder files;
    const fs::path folder = files.path("").parent_path();
    files.writeWav("take.wav", test::rampBuffer(44100, 1, 44100));
    // The list is compared whole further down, so an entry left by an earlier test would fail it.
    platform::UserDefaults::standard().remove(RecentDocuments::defaultsKey);

    // Declared before the delegate, whose callbacks refer to it: an ASSERT that returns early then
    // destroys the delegate first.
    std::vector<Shown> shown;
    AppDelegate::Options options;
    options.startAudioDevices = false;
    options.alert = [&](const QString& text, const QString&) { shown.push_back({text, {}}); };
    options.terminate = [] {};
    options.runDialog = [&](QDialog& dialog) {
        if (auto* panel = qobject_cast<QFileDialog*>(&dialog))
            shown.push_back({panel->windowTitle(), panel->directory().absolutePath().toStdString()});
        else
            shown.push_back({static_cast<QMessageBox&>(dialog).text(), {}});
        // Each dialog is answered at once as cancelled, so the test waits for nobody and the two
        // save panels write no file.
        return int(QDialog::Rejected);
    };
    auto delegate = std::make_unique<AppDelegate>(std::move(options));
    {
        test::InFolder inFolder(folder);
        delegate->finishLaunching({"take.wav"});
        // Waited for inside the scope, so that the file's folder stays the current one until the
        // open is done.
        ASSERT_TRUE(test::runMainLoopUntil([&] { return delegate->pendingOpens() == 0; }));
    }
    // From here on the current folder is another one.
    ASSERT_EQ(delegate->documents().documents().size(), 1u);
    const auto document = delegate->documents().documents().front();
    // Paths compare element by element: a document that kept the bare "take.wav" would differ
    // here.
    EXPECT_EQ(document->fileURL(), folder / "take.wav");
    EXPECT_EQ(delegate->recentDocuments().files(), (std::vector<fs::path>{folder / "take.wav"}));

    document->model().select({0, 100});
    document->perform(E::saveAs);
    document->perform(E::saveSelection);
    // One panel for each command and no alert between them; the indexing below relies on both
    // being there.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, QStringLiteral("Save As"));
    EXPECT_EQ(shown[0].folder, folder);
    EXPECT_EQ(shown[1].title, QStringLiteral("Save Selection As"));
    EXPECT_EQ(shown[1].folder, folder);

    // The slices go beside the file without a question about the folder.
    document->model().selectNone();
    document->model().sliceMode.set(AudioEditorSlicer::Mode::grid);
    document->model().toggleSlicer();
    ASSERT_TRUE(document->isEnabled(E::saveSlices));
    document->perform(E::saveSlices);
    // Still the two panels from before: a question or an alert from the export would make it
    // three.
    EXPECT_EQ(shown.size(), 2u) << "asked: " << shown.back().title.toStdString();
    EXPECT_TRUE(fs::exists(folder / "take.slices" / "take-01.wav"));

    // No event loop runs after this, so what the closing leaves to deleteLater() has to be deleted
    // by hand, or it would live on into the next test.
    delegate.reset();
    test::closeAllWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// In a deleted folder getcwd() fails, so the absolute path can't be made by putting the current
// folder's name in front. The kernel still follows ".." from there to the parent.
TEST(RelativePathLaunch, AFileNamedThroughDotDotFromADeletedFolderIsKeptByItsAbsolutePath)
{
    test::TestFolder files;
    const fs::path folder = files.path("").parent_path();
    files.writeWav("take.wav", test::rampBuffer(4410, 1, 44100));
    platform::UserDefaults::standard().remove(RecentDocuments::defaultsKey);

    AppDelegate::Options options;
    options.startAudioDevices = false;
    options.alert = [](const QString& text, const QString&) { ADD_FAILURE() << text.toStdString(); };
    options.terminate = [] {};
    auto delegate = std::make_unique<AppDelegate>(std::move(options));
    {
        fs::create_directory(folder / "gone");
        test::InFolder inFolder(folder / "gone");
        // Removed only once it is the current folder, since a folder that is gone can't be
        // entered.
        fs::remove(folder / "gone");
        delegate->finishLaunching({"../take.wav"});
        ASSERT_TRUE(test::runMainLoopUntil([&] { return delegate->pendingOpens() == 0; }));
    }
    ASSERT_EQ(delegate->documents().documents().size(), 1u);
    // "gone/../take.wav" would not compare equal: the path kept has to be free of the deleted
    // folder and of "..".
    EXPECT_EQ(delegate->documents().documents().front()->fileURL(), folder / "take.wav");
    EXPECT_EQ(delegate->recentDocuments().files(), (std::vector<fs::path>{folder / "take.wav"}));

    delegate.reset();
    test::closeAllWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace zorv
