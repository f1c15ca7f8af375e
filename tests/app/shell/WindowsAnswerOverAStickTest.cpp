// The windows go on answering beside a FAT stick through FUSE that stopped
// answering (its file system's process stopped): a save panel that listed a
// folder of many files there goes, what its list shows of them is told, and
// Open Recent of a file there tells so while its read waits. That a window
// was free while the stick held a call is shown by order: the window's timer
// ticked after a call reached the stopped stick (a thread of the process
// waiting in the kernel for the stick's answer) and before the stick
// answered it.
#include "app/document/DocumentTestSupport.h"
#include "app/shell/ShellTestSupport.h"

#include "app/document/DocumentController.h"
#include "app/saving/PanelIcons.h"
#include "app/saving/SavePanel.h"
#include "app/saving/SavePanelFields.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/DropWindowController.h"
#include "app/shell/RecentDocuments.h"
#include "platform/defaults/UserDefaults.h"
#include "settings/Preferences.h"
#include "support/AlertAnswers.h"
#include "support/FatStick.h"
#include "support/HangGuard.h"
#include "support/InFolder.h"
#include "support/MainLoop.h"
#include "support/TickWhileHeld.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zorv {
namespace {

using namespace test;
namespace fs = std::filesystem;

// The item of the Open Recent submenu of a menu bar that opens `file`.
QAction* openRecentItem(QMenuBar& bar, const fs::path& file)
{
    if (QMenu* recent = test::openRecentMenu(bar))
        for (QAction* entry : recent->actions())
            if (entry->toolTip() == QFile::decodeName(file.c_str()))
                return entry;
    return nullptr;
}

using Alert = test::AskedAlert;

// The ways a file comes in to be opened.
enum class Way { commandLine, laterStart, drop, openRecent };

std::string wayName(const testing::TestParamInfo<Way>& way)
{
    switch (way.param) {
    case Way::commandLine:
        return "commandLine";
    case Way::laterStart:
        return "laterStart";
    case Way::drop:
        return "drop";
    case Way::openRecent:
        return "openRecent";
    }
    return {};
}

class OpeningFromAStoppedStick : public testing::TestWithParam<Way> { };

// A file on a stick that stopped answering, opened whichever way it comes in
// (the command line of a first start, given as a relative path together
// with another file of the stick's folder; a later start's hand-over to an
// editor with a document open; a drop on the drop window; Open Recent), is
// told of once its patience is over, as Save does, once for the folder,
// and the windows go on while its read waits for the stick; the file opens
// once the stick answers.
TEST_P(OpeningFromAStoppedStick, SaysSoAndOpensTheFileOnceItAnswers)
{
    const Way way = GetParam();
    TestFolder folder;
    FatStick stick{folder.path(""), 4096};
    if (stick.whyNot())
        GTEST_SKIP() << *stick.whyNot();
    const fs::path onStick = folder.writeWav("stick/take.wav", rampBuffer(4410, 1, 44100));
    const fs::path alsoOnStick = folder.writeWav("stick/other.wav", rampBuffer(4410, 1, 44100));
    platform::UserDefaults::standard().remove(Preferences::emptyWindowAtLaunchKey);
    platform::UserDefaults::standard().remove(RecentDocuments::defaultsKey);
    std::vector<Alert> alerts;
    AppDelegate::Options options;
    options.startAudioDevices = false;
    options.alert = [&](const QString& text, const QString& detail) { alerts.push_back({text, detail, {}}); };
    options.terminate = [] {};
    auto delegate = std::make_unique<AppDelegate>(std::move(options));
    const auto closeAll = qScopeGuard([&] {
        stick.resume();
        delegate.reset();
        platform::UserDefaults::standard().remove(RecentDocuments::defaultsKey);
        closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    std::vector<fs::path> opened{onStick};
    QAction* recentItem = nullptr;
    switch (way) {
    case Way::commandLine:
        opened.push_back(alsoOnStick);
        break;
    case Way::laterStart:
        delegate->openFiles({folder.writeWav("local.wav", rampBuffer(4410, 1, 44100))});
        ASSERT_TRUE(runMainLoopUntil([&] { return delegate->documents().documents().size() == 1; }));
        opened.insert(opened.begin(), delegate->documents().documents()[0]->fileURL().value());
        break;
    case Way::drop:
        delegate->checkEmptyWindow();
        ASSERT_NE(DropWindowController::current(), nullptr);
        break;
    case Way::openRecent:
        delegate->recentDocuments().note(onStick);
        delegate->checkEmptyWindow();
        ASSERT_NE(DropWindowController::current(), nullptr);
        recentItem = openRecentItem(*DropWindowController::current()->menuBar(), onStick);
        ASSERT_NE(recentItem, nullptr) << "the file is not in Open Recent";
        break;
    }
    ASSERT_TRUE(stick.stopAnswering(onStick)) << "the stick still answers";
    const HangGuard guard("opening a file on a stick that does not answer", HangGuard::fewDeadlinesLimit,
        [&] { stick.tearDown(); });
    const TickWhileHeld tick([&] { return !stick.answeredSinceStopped(); });

    switch (way) {
    case Way::commandLine: {
        const InFolder inFolder(folder.path(""));
        delegate->finishLaunching({"stick/take.wav", "stick/other.wav"});
        break;
    }
    case Way::laterStart:
        delegate->openLaterStart({onStick});
        break;
    case Way::drop:
        dropOnDropWindow({QUrl::fromLocalFile(QFile::decodeName(onStick.c_str()))});
        break;
    case Way::openRecent:
        recentItem->trigger();
        break;
    }

    ASSERT_EQ(alerts.size(), 1u) << "nothing was told, or more than once";
    EXPECT_EQ(alerts[0].text.toStdString(), "The disk of the folder “stick” does not answer.");
    EXPECT_EQ(alerts[0].detail.toStdString(), "The editor waits until it answers, then goes on.");
    EXPECT_TRUE(runMainLoopUntil([&] { return tick.ticked(); })) << "no window answered while the stick held the open";
    EXPECT_EQ(delegate->documents().documents().size(), way == Way::laterStart ? 1u : 0u);
    EXPECT_FALSE(stick.answeredSinceStopped()) << "the stick answered meanwhile";

    stick.resume();
    ASSERT_TRUE(runMainLoopUntil([&] { return delegate->pendingOpens() == 0; })) << "the file did not open";
    // Whatever the order their reads ended in, and the names they were given by.
    std::set<fs::path> files;
    for (const auto& document : delegate->documents().documents())
        files.insert(fs::canonical(document->fileURL().value_or(fs::path())));
    std::set<fs::path> expected;
    for (const fs::path& file : opened)
        expected.insert(fs::canonical(file));
    EXPECT_EQ(files, expected);
    EXPECT_EQ(alerts.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EachWayIn, OpeningFromAStoppedStick,
    testing::Values(Way::commandLine, Way::laterStart, Way::drop, Way::openRecent), wayName);

// At a first start, the alert saying that a file's stick does not answer
// comes before any window is shown; the window of another file given with
// it, opened after the alert, takes the alert over it rather than hide it.
TEST(OpeningFromAStoppedStickAtAFirstStart, TheAlertIsOverTheFirstWindow)
{
    TestFolder folder;
    FatStick stick{folder.path(""), 4096};
    if (stick.whyNot())
        GTEST_SKIP() << *stick.whyNot();
    const fs::path onStick = folder.writeWav("stick/take.wav", rampBuffer(4410, 1, 44100));
    const fs::path elsewhere = folder.writeWav("here.wav", rampBuffer(4410, 1, 44100));
    platform::UserDefaults::standard().remove(Preferences::emptyWindowAtLaunchKey);
    platform::UserDefaults::standard().remove(RecentDocuments::defaultsKey);
    AppDelegate::Options options; // the editor's own alerts
    options.startAudioDevices = false;
    options.terminate = [] {};
    auto delegate = std::make_unique<AppDelegate>(std::move(options));
    const auto closeAll = qScopeGuard([&] {
        stick.resume();
        delegate.reset();
        platform::UserDefaults::standard().remove(RecentDocuments::defaultsKey);
        closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    ASSERT_TRUE(stick.stopAnswering(onStick)) << "the stick still answers";
    const HangGuard guard("a first start with a file on a stick that does not answer", HangGuard::fewDeadlinesLimit,
        [&] { stick.tearDown(); });

    delegate->finishLaunching({onStick, elsewhere});
    ASSERT_TRUE(runMainLoopUntil([&] { return documentWindows(*delegate).size() == 1; })) << "the other file did not open";

    QMessageBox* alert = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window);
            box && box->isVisible() && box->text() == QStringLiteral("The disk of the folder “stick” does not answer."))
            alert = box;
    ASSERT_NE(alert, nullptr) << "no alert told that the stick does not answer";
    EXPECT_EQ(alert->parentWidget(), static_cast<QWidget*>(documentWindows(*delegate)[0]))
        << "the first window is not under the alert";
    EXPECT_FALSE(stick.answeredSinceStopped()) << "the stick answered meanwhile";
}

// A save panel that listed a folder of many files on a stick goes, once
// answered, without asking about those files again on the main thread: the
// stick stops once the panel is answered (as Return is pressed, every
// check of the chosen name made), and the panel goes while the stick holds
// a call, the window ticking after it, before the stick answers.
TEST(WindowsAnswerOverAStick, ASavePanelThatListedAFolderOfManyFilesGoesWithoutAskingAboutThem)
{
    TestFolder folder;
    FatStick stick{folder.path(""), 4096};
    if (stick.whyNot())
        GTEST_SKIP() << *stick.whyNot();
    // As another computer left them: names of the old short form, which
    // fusefat looks up without long names.
    const fs::path many = folder.path("many");
    fs::create_directory(many);
    for (int i = 1; i <= 1000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%05d.WAV", i);
        std::ofstream(many / name).close();
    }
    ASSERT_TRUE(stick.copyIn(many)) << "mcopy (mtools) could not write the files into the stick's image";
    const fs::path onStick = stick.path() / "many";
    const QString folderName = QFile::decodeName(onStick.c_str());
    QWidget shown;
    std::vector<QString> alerts;
    auto panel = std::make_unique<SavePanel>(&shown, QStringLiteral("Save As"), std::nullopt, [&](QDialog& alert) {
        alerts.push_back(alert.windowTitle());
        return int(QDialog::Rejected);
    });
    bool listed = false;
    QObject::connect(panel->findChild<QFileSystemModel*>(), &QFileSystemModel::directoryLoaded, panel.get(),
        [&](const QString& loaded) { listed = listed || loaded == folderName; });
    panel->setDirectory(folderName);
    ASSERT_TRUE(runMainLoopUntil([&] { return listed; }, 300000)) << "the panel did not list the folder";
    SavePanelFields::setName(*panel, QStringLiteral("new.wav"));
    QMetaObject::invokeMethod(panel.get(), "accept", Qt::DirectConnection); // Return
    ASSERT_EQ(panel->result(), QDialog::Accepted);
    EXPECT_TRUE(alerts.empty());
    const auto resume = qScopeGuard([&] { stick.resume(); });
    ASSERT_TRUE(stick.stopAnswering(onStick / "F00001.WAV")) << "the stick still answers";
    const HangGuard guard("a save panel going while its folder's stick does not answer",
        HangGuard::fewDeadlinesLimit, [&] { stick.tearDown(); });

    panel.reset();
    EXPECT_TRUE(runMainLoopForTicks(20, 1)) << "the window did not tick";

    EXPECT_FALSE(stick.answeredSinceStopped()) << "the stick answered meanwhile";
}

// What a panel's list shows of a file its model's thread listed (stat()ed)
// is told on the main thread without asking the file's disk again: as
// Qt's own provider tells it while the disk answers, and at once while it
// holds a call.
TEST(WindowsAnswerOverAStick, ThePanelsIconsTellAListedFileWithoutAskingItsDisk)
{
    TestFolder folder;
    FatStick stick{folder.path(""), 4096};
    if (stick.whyNot())
        GTEST_SKIP() << *stick.whyNot();
    const fs::path onStick = folder.writeWav("stick/TAKE.WAV", rampBuffer(4410, 1, 44100));
    QFileInfo listed(QFile::decodeName(onStick.c_str()));
    listed.stat();
    const QString told = QFileIconProvider().type(listed);
    ASSERT_FALSE(told.isEmpty());
    const auto resume = qScopeGuard([&] { stick.resume(); });
    ASSERT_TRUE(stick.stopAnswering(onStick)) << "the stick still answers";
    const HangGuard guard("a panel's icon of a file on a stick that does not answer", HangGuard::fewDeadlinesLimit,
        [&] { stick.tearDown(); });

    EXPECT_EQ(PanelIcons::shared().type(listed), told);
    EXPECT_FALSE(PanelIcons::shared().icon(listed).isNull());
    EXPECT_TRUE(runMainLoopForTicks(20, 1)) << "the window did not tick";

    EXPECT_FALSE(stick.answeredSinceStopped()) << "the stick answered meanwhile";
}

} // namespace
} // namespace zorv
