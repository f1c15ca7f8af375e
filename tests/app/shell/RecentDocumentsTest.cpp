// The Open Recent list: newest first, each file once, at most ten, by
// absolute path, and emptied by its clearing item; and the items of the
// submenu that shows it.
#include "app/document/DocumentTestSupport.h"
#include "app/shell/ShellTestSupport.h"

#include "app/shell/MainMenu.h"
#include "app/shell/RecentDocuments.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/system/Log.h"
#include "support/FatStick.h"
#include "support/HangGuard.h"
#include "support/HeldLock.h"
#include "support/KilledWriter.h"
#include "support/OlderChangeWrittenLast.h"
#include "support/TestScreens.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace zorv {
namespace {

using Paths = std::vector<std::filesystem::path>;

std::filesystem::path song(int n)
{
    return "/music/song" + std::to_string(n) + ".wav";
}

TEST(RecentDocuments, NewestFirstEachOnceAtMostTen)
{
    test::TestFolder folder;
    RecentDocuments recent(folder.defaults());
    EXPECT_TRUE(recent.files().empty());

    recent.note(song(1));
    recent.note(song(2));
    recent.note(song(3));
    EXPECT_EQ(recent.files(), (Paths{song(3), song(2), song(1)}));

    // Opening a listed file again moves it to the front, once; the same file
    // written another way is the same file.
    recent.note(song(1));
    recent.note("/music/./song2.wav");
    EXPECT_EQ(recent.files(), (Paths{song(2), song(1), song(3)}));

    for (int n = 4; n <= 12; ++n)
        recent.note(song(n));
    Paths newest;
    for (int n = 12; n >= 4; --n)
        newest.push_back(song(n));
    newest.push_back(song(2));
    EXPECT_EQ(recent.files(), newest) << "the ten newest; the two used longest ago (1 and 3) gone";
}

TEST(RecentDocuments, ClearingEmptiesTheList)
{
    test::TestFolder folder;
    RecentDocuments recent(folder.defaults());
    recent.note(song(1));
    recent.note(song(2));
    recent.clear();
    EXPECT_TRUE(recent.files().empty());
    EXPECT_TRUE(RecentDocuments(folder.defaults()).files().empty()) << "the clearing was not stored";
    recent.note(song(3));
    EXPECT_EQ(recent.files(), (Paths{song(3)}));
}

TEST(RecentDocuments, FilesAreKeptByAbsolutePathAndRelativeOnesInTheSettingsAreDropped)
{
    test::TestFolder folder;
    platform::DefaultsValue::Array stored;
    stored.emplace_back(std::string("take.wav")); // written relative by hand
    stored.emplace_back(std::string("/music/song1.wav"));
    stored.emplace_back(int64_t(7));
    stored.emplace_back(std::string("../drums/kick.wav"));
    stored.emplace_back(std::string("/music/song2.wav"));
    folder.defaults().set(RecentDocuments::defaultsKey, std::move(stored));
    RecentDocuments recent(folder.defaults());
    EXPECT_EQ(recent.files(), (Paths{song(1), song(2)}));

    // A file noted by a relative name is kept under its absolute path.
    recent.note("take.wav");
    ASSERT_FALSE(recent.files().empty());
    EXPECT_EQ(recent.files().front(), std::filesystem::current_path() / "take.wav");
    EXPECT_TRUE(recent.files().front().is_absolute());
}

// Another editor on the same settings file, which changes the list while
// this one runs.
struct OtherEditor {
    const char* where;
    std::function<void(const std::filesystem::path& settings, const std::function<void(RecentDocuments&)>& change)> run;
};

void changeIn(const std::filesystem::path& settings, const std::function<void(RecentDocuments&)>& change)
{
    platform::UserDefaults defaults(settings);
    RecentDocuments recent(defaults);
    change(recent);
    EXPECT_TRUE(defaults.flush());
}

const OtherEditor kOtherEditors[] = {
    {"in this process", changeIn},
    {"in another process",
     [](const std::filesystem::path& settings, const std::function<void(RecentDocuments&)>& change) {
         // Returns once the child has ended.
         test::KilledWriter child([&] { changeIn(settings, change); });
     }},
};

TEST(RecentDocuments, WhatAnotherEditorAddedOrClearedMeanwhileStaysSo)
{
    struct Case {
        const char* what;
        std::function<void(RecentDocuments&)> theirs;
        Paths expected; // after this editor then notes song 1
    };
    const Case cases[] = {
        {"a file added", [](RecentDocuments& recent) { recent.note(song(3)); }, {song(1), song(3), song(2)}},
        {"the list cleared", [](RecentDocuments& recent) { recent.clear(); }, {song(1)}},
        {"the list cleared, then a file added",
         [](RecentDocuments& recent) {
             recent.clear();
             recent.note(song(4));
         },
         {song(1), song(4)}},
    };
    for (const OtherEditor& other : kOtherEditors)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " " + other.where);
            test::TestFolder folder;
            const std::filesystem::path settings = folder.path("defaults.json");
            platform::UserDefaults defaults(settings);
            RecentDocuments mine(defaults);
            mine.note(song(2));
            ASSERT_TRUE(defaults.flush());

            other.run(settings, c.theirs);
            mine.note(song(1));
            ASSERT_TRUE(defaults.flush());

            EXPECT_EQ(mine.files(), c.expected);
            platform::UserDefaults onDisk(settings);
            EXPECT_EQ(RecentDocuments(onDisk).files(), c.expected);
        }
}

// Clear Menu in one editor and files opened in another while a third
// program holds the settings lock: the clear removes what the list held
// when it was made, whenever it is written, and no file opened after it.
TEST(RecentDocuments, AClearWaitingForTheLockRemovesOnlyWhatTheListHeldThen)
{
    struct Case {
        const char* when; // this editor quits
        bool quitWhileHeld;
    };
    for (const Case c : {Case {"after the lock is free", false}, Case {"while the lock is held", true}}) {
        SCOPED_TRACE(std::string("quitting ") + c.when);
        test::TestFolder folder;
        const std::filesystem::path settings = folder.path("defaults.json");
        platform::UserDefaults mineDefaults(settings);
        RecentDocuments mine(mineDefaults);
        mine.note(song(1));
        ASSERT_TRUE(mineDefaults.flush());
        platform::UserDefaults theirsDefaults(settings);
        RecentDocuments theirs(theirsDefaults);
        theirs.note(song(2)); // before the clear, though this editor has not read it
        ASSERT_TRUE(theirsDefaults.flush());

        test::HeldLock lock(settings);
        ASSERT_TRUE(lock.held());
        mine.clear();
        EXPECT_TRUE(mine.files().empty());
        theirs.note(song(3));
        if (c.quitWhileHeld)
            mineDefaults.synchronize();
        lock.release();
        theirs.note(song(4));
        theirsDefaults.waitUntilIdle();
        mineDefaults.synchronize();
        mineDefaults.waitUntilIdle();

        platform::UserDefaults next(settings);
        EXPECT_EQ(RecentDocuments(next).files(), (Paths {song(4), song(3)}));
    }
}

// Two editors of one session change the list, the first while another
// program holds the settings lock, the second after it; the first's change
// is written last. Of each file, the newer change wins: where it stands in
// the list, and whether it is in it.
TEST(RecentDocuments, EachFilesNewestChangeWinsWhicheverIsWrittenLast)
{
    using test::Landing;
    using Change = std::function<void(RecentDocuments&)>;
    const auto noting = [](int n) -> Change { return [n](RecentDocuments& recent) { recent.note(song(n)); }; };
    const Change clearing = [](RecentDocuments& recent) { recent.clear(); };
    struct Case {
        const char* what; // the list holds songs 2 and 1
        Change first;
        Change second;
        Landing landing;
        Paths expected;
    };
    const Case cases[] = {
        {"each notes a file", noting(3), noting(4), Landing::nextWrite, {song(4), song(3), song(2), song(1)}},
        {"each notes a file", noting(3), noting(4), Landing::journal, {song(4), song(3), song(2), song(1)}},
        {"the second clears the list the first put a file first in", noting(1), clearing, Landing::nextWrite, {}},
        {"the second notes a file the first cleared", clearing, noting(1), Landing::journal, {song(1)}},
        {"the second clears the list before the first's file was in it", noting(3), clearing, Landing::nextWrite,
         {song(3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", the first landing " + test::describe(c.landing));
        test::TestFolder folder;
        const std::filesystem::path settings = folder.path("defaults.json");
        platform::ScopedLogSink quiet([](std::string_view) {});
        platform::UserDefaults firstDefaults(settings);
        RecentDocuments first(firstDefaults);
        first.note(song(1));
        first.note(song(2));
        ASSERT_TRUE(firstDefaults.flush());
        platform::UserDefaults secondDefaults(settings);
        RecentDocuments second(secondDefaults);

        test::writeOlderChangeLast(settings, firstDefaults, [&] { c.first(first); },
            [&] {
                c.second(second);
                EXPECT_TRUE(secondDefaults.flush());
            },
            c.landing);

        platform::UserDefaults next(settings);
        EXPECT_EQ(RecentDocuments(next).files(), c.expected);
        if (c.landing == Landing::nextWrite) {
            EXPECT_EQ(first.files(), c.expected) << "the first editor holds what it wrote";
        }
    }
}

// The Open Recent submenu of a window's menu bar, filled as it is about to show.
QMenu* openRecentMenu(QMenuBar& bar)
{
    for (QAction* top : bar.actions())
        for (QAction* item : top->menu()->actions())
            if (item->menu() && item->text() == QStringLiteral("Open Recent")) {
                emit item->menu()->aboutToShow();
                return item->menu();
            }
    return nullptr;
}

// Each item names its file; a name listed more than once is followed by the
// folder (and as many folders above it as tell the files apart), and every
// item's tool tip, which the menu shows, is the full path.
TEST(RecentDocumentsMenu, ItemsShowTheNameTheFolderWhereNamesRepeatAndThePathAsTip)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::filesystem::path, QString>> items; // newest first
    };
    const Case cases[] = {
        {"names that do not repeat",
         {{"/music/kick.wav", "kick.wav"}, {"/music/snare.wav", "snare.wav"}, {"/drums/hat.wav", "hat.wav"}}},
        {"one name in two folders",
         {{"/rec/a/take.wav", "take.wav — a"}, {"/rec/b/take.wav", "take.wav — b"}, {"/rec/a/hum.wav", "hum.wav"}}},
        {"folders of the same name too",
         {{"/x/a/take.wav", "take.wav — x/a"}, {"/y/a/take.wav", "take.wav — y/a"}, {"/z/b/take.wav", "take.wav — b"}}},
        {"one folder the end of the other's path",
         {{"/a/take.wav", "take.wav — /a"}, {"/x/a/take.wav", "take.wav — x/a"}}},
        {"one file at the root", {{"/take.wav", "take.wav — /"}, {"/a/take.wav", "take.wav — a"}}},
        {"names that differ in case only", {{"/a/Take.wav", "Take.wav"}, {"/b/take.wav", "take.wav"}}},
    };
    test::RecordingShell shell;
    QMainWindow window;
    MainMenu::build(*window.menuBar(), window, shell, [] { return nullptr; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shell.recentDocuments().clear();
        for (auto item = c.items.rbegin(); item != c.items.rend(); ++item)
            shell.recentDocuments().note(item->first);
        QMenu* recent = openRecentMenu(*window.menuBar());
        ASSERT_NE(recent, nullptr);
        EXPECT_TRUE(recent->toolTipsVisible());
        const QList<QAction*> actions = recent->actions();
        ASSERT_GE(actions.size(), qsizetype(c.items.size()));
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(actions[qsizetype(i)]->text().toStdString(), c.items[i].second.toStdString()) << i;
            EXPECT_EQ(actions[qsizetype(i)]->toolTip().toStdString(), c.items[i].first.string()) << i;
        }
    }
}

// A file whose name repeats, in a folder path of 230 characters: on each
// screen the item keeps the name, the path's start (which tells the files
// apart) and its end, gives up the middle, and the submenu is no wider than
// the screen; the tool tip still holds the whole path.
TEST(RecentDocumentsMenu, AnItemWithALongFolderLosesTheFolderMiddleAndStaysOnTheScreen)
{
    // Two paths that differ only in their first folder, so the items name
    // every folder.
    const std::string middle(218, 'm');
    const std::filesystem::path first = "/p/first" + middle + "/end/take.wav";
    const std::filesystem::path second = "/q/first" + middle + "/end/take.wav";
    ASSERT_EQ(first.parent_path().string().size(), 230u);
    test::RecordingShell shell;
    shell.recentDocuments().clear();
    shell.recentDocuments().note(second);
    shell.recentDocuments().note(first);
    for (const QRect& screen : {test::largeScreen, test::smallScreen, test::notebookScreen}) {
        SCOPED_TRACE(screen.width());
        QMainWindow window;
        MainMenu::build(*window.menuBar(), window, shell, [] { return nullptr; });
        window.setGeometry(screen.adjusted(20, 40, -20, -20));
        window.show();
        QCoreApplication::processEvents();
        QMenu* recent = openRecentMenu(*window.menuBar());
        ASSERT_NE(recent, nullptr);
        const QList<QAction*> items = recent->actions();
        ASSERT_GE(items.size(), 2);
        const std::tuple<QAction*, std::filesystem::path, QString> expected[] = {
            {items[0], first, QStringLiteral("take.wav — p/first")},
            {items[1], second, QStringLiteral("take.wav — q/first")},
        };
        for (const auto& [item, file, start] : expected) {
            const QString text = item->text();
            EXPECT_TRUE(text.startsWith(start)) << text.toStdString();
            EXPECT_TRUE(text.endsWith(QStringLiteral("mmm/end"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QChar(0x2026))) << text.toStdString();
            EXPECT_EQ(item->toolTip().toStdString(), file.string());
        }
        EXPECT_LE(recent->sizeHint().width(), screen.width());
    }
}

// A shell whose Open Recent keeps its list in the settings given.
class ShellOver final : public ShellActions {
public:
    explicit ShellOver(platform::UserDefaults& defaults)
        : recent_(defaults)
    {
    }
    void openFiles(const std::vector<std::filesystem::path>&) override {}
    void runOpenPanel() override {}
    void showAbout() override {}
    void showPreferences(std::optional<PreferencesTab>) override {}
    void quit() override {}
    RecentDocuments& recentDocuments() override { return recent_; }

private:
    RecentDocuments recent_;
};

// Clear Menu with the settings folder on a disk that stopped answering (a
// stick or a network mount that hangs: a FAT stick whose file system's
// process is stopped): it returns while the disk is still stopped, the menu
// shows the list empty at once, and the cleared list is on the disk once it
// answers again.
TEST(RecentDocumentsMenu, ClearMenuWithTheSettingsDiskStoppedReturnsAndLandsOnceItAnswers)
{
    test::TestFolder folder;
    test::FatStick stick(folder.path(""), 4096);
    if (stick.whyNot())
        GTEST_SKIP() << *stick.whyNot();
    const std::filesystem::path settings = stick.path() / "Zorv Vired" / "Zorv Audio Editor.json";
    platform::ScopedLogSink quiet([](std::string_view) {});
    auto defaults = std::make_unique<platform::UserDefaults>(settings);
    ShellOver shell(*defaults);
    shell.recentDocuments().note(song(1));
    shell.recentDocuments().note(song(2));
    QMainWindow window;
    MainMenu::build(*window.menuBar(), window, shell, [] { return nullptr; });
    QMenu* recent = openRecentMenu(*window.menuBar());
    ASSERT_NE(recent, nullptr);
    QAction* clear = recent->actions().back();
    ASSERT_EQ(clear->text(), QStringLiteral("Clear Menu"));

    ASSERT_TRUE(stick.stopAnswering(settings.parent_path())) << "the stick still answers";
    {
        // Frees the stick where Clear Menu waits on it for good.
        const test::HangGuard guard("Clear Menu with the settings' disk stopped", test::HangGuard::fewDeadlinesLimit,
            [&stick] { stick.tearDown(); });
        clear->trigger();
        EXPECT_FALSE(stick.answeredSinceStopped()) << "Clear Menu waited for the stopped disk";
        EXPECT_TRUE(shell.recentDocuments().files().empty());
        openRecentMenu(*window.menuBar());
        EXPECT_EQ(recent->actions().size(), 1) << "the menu still lists files";
    }
    stick.resume();
    EXPECT_TRUE(test::runMainLoopUntil([&] {
        platform::UserDefaults onDisk(settings);
        return RecentDocuments(onDisk).files().empty();
    })) << "the cleared list did not land once the disk answered";
    defaults->waitUntilIdle();
    defaults.reset();
    platform::UserDefaults next(settings);
    EXPECT_TRUE(RecentDocuments(next).files().empty());
}

} // namespace
} // namespace zorv
