// The editor itself ended by SIGTERM or by its display going away while
// another program holds the settings lock: as when it quits, what it could
// not write is kept in a journal beside the settings for the next editor.
#include "app/document/DocumentTestSupport.h"
#include "app/startup/UnplannedEnd.h"
#include "support/DesktopClient.h"
#include "support/FatStick.h"
#include "support/FuseWait.h"
#include "support/HeldLock.h"
#include "support/InChildProcess.h"
#include "support/MainLoop.h"
#include "support/SanitizedXClient.h"
#include "support/TempFolder.h"
#include "support/XDisplay.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace zorv {

// The namespace, where the fixture below takes its name.
namespace unplannedEnd = UnplannedEnd;

namespace {

namespace fs = std::filesystem;

// Generous: the editor is built with the sanitizers and runs beside other tests.
constexpr int waitMs = 60000;

class UnplannedEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::is_directory(session()));
        fs::create_directories(runtime());
        ::chmod(runtime().c_str(), 0700);
        fs::create_directories(settings().parent_path());
        a_ = files_.writeWav("a.wav", test::rampBuffer(4410, 1, 44100));
    }

    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "the editor said:\n" << said_ << '\n';
        editor_.kill();
        editor_.waitForFinished(waitMs);
    }

    const fs::path& session() const { return session_.path(); }
    fs::path runtime() const { return session() / "runtime"; }
    fs::path settings() const { return session() / "config" / "Zorv Vired" / "Zorv Audio Editor.json"; }

    // Starts the editor (or another program of the run's, given `options`
    // before the file) on a file of the test's folder (a.wav) on the Qt
    // platform given.
    void start(const QString& platform, const QString& display = {}, const QString& file = QStringLiteral("a.wav"),
        const QString& program = QStringLiteral(ZORV_EDITOR_PROGRAM), const QStringList& options = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (!display.isEmpty()) {
            environment.insert(QStringLiteral("DISPLAY"), display);
            test::easeSanitizersForX(environment);
        }
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime().string()));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
            QString::fromStdString(configHome_.value_or(session() / "config").string()));
        editor_.setProcessEnvironment(environment);
        editor_.setWorkingDirectory(QString::fromStdString(a_.parent_path().string()));
        // As from a terminal, whatever this test was started with (a script's
        // background job ignores SIGINT), but for what the test ignores.
        editor_.setChildProcessModifier([ignored = ignoredAtStart_, more = editor_.childProcessModifier()] {
            for (const int signal : {SIGINT, SIGHUP}) {
                const bool ignore = std::find(ignored.begin(), ignored.end(), signal) != ignored.end();
                ::signal(signal, ignore ? SIG_IGN : SIG_DFL);
            }
            if (more)
                more();
        });
        editor_.start(program, options + QStringList{file});
    }

    // Waits, while the editor runs, until it said that it could not write
    // its settings, the lock being held.
    bool toldTheLockIsHeld()
    {
        QDeadlineTimer deadline(waitMs);
        while (said_.find("is held by another program") == std::string::npos && !deadline.hasExpired()
               && editor_.state() != QProcess::NotRunning) {
            editor_.waitForReadyRead(20);
            said_ += editor_.readAllStandardError().toStdString();
        }
        return said_.find("is held by another program") != std::string::npos;
    }

    // How the editor ended by itself in time: its status, or -1.
    int endStatus()
    {
        const bool ended = editor_.waitForFinished(waitMs);
        said_ += editor_.readAllStandardError().toStdString();
        return ended && editor_.exitStatus() == QProcess::NormalExit ? editor_.exitCode() : -1;
    }

    // Waits, while the editor runs, until its settings have file in Open
    // Recent.
    bool openedInTime(const fs::path& file)
    {
        QDeadlineTimer deadline(waitMs);
        while (!deadline.hasExpired() && editor_.state() != QProcess::NotRunning) {
            std::ifstream in(settings());
            const std::string text(std::istreambuf_iterator<char>(in), {});
            if (text.find(file.string()) != std::string::npos)
                return true;
            editor_.waitForReadyRead(50);
            said_ += editor_.readAllStandardError().toStdString();
        }
        return false;
    }

    bool inOpenRecent(const fs::path& file) const
    {
        std::ifstream in(settings());
        return std::string(std::istreambuf_iterator<char>(in), {}).find(file.string()) != std::string::npos;
    }

    // A later start hands `files` over to the editor running; true once it
    // ended saying they were taken.
    ::testing::AssertionResult handedOver(const std::vector<fs::path>& files) const
    {
        QStringList names;
        for (const fs::path& file : files)
            names << QString::fromStdString(file.string());
        QProcess later;
        later.setProcessEnvironment(editor_.processEnvironment());
        later.start(QStringLiteral(ZORV_EDITOR_PROGRAM), names);
        if (!later.waitForFinished(waitMs))
            return ::testing::AssertionFailure() << "the later start did not end";
        if (later.exitStatus() != QProcess::NormalExit || later.exitCode() != 0)
            return ::testing::AssertionFailure()
                << "the later start failed: " << later.readAllStandardError().toStdString();
        return ::testing::AssertionSuccess();
    }

    // The sockets in the runtime folder, where the editor takes later starts.
    std::vector<fs::path> sockets() const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(runtime()))
            if (entry.is_socket())
                found.push_back(entry.path());
        return found;
    }

    // The text of the journals beside the settings.
    std::string journals() const
    {
        std::string text;
        const std::string prefix = settings().filename().string() + ".pending-";
        for (const auto& entry : fs::directory_iterator(settings().parent_path()))
            if (entry.path().filename().string().starts_with(prefix)) {
                std::ifstream in(entry.path());
                text.append(std::istreambuf_iterator<char>(in), {});
            }
        return text;
    }

    fs::path a_;
    QProcess editor_;
    std::string said_;
    test::TestFolder files_;
    // The settings' folder of the runs started, where not the session's.
    std::optional<fs::path> configHome_;
    // SIGINT or SIGHUP, which the runs start with ignored.
    std::vector<int> ignoredAtStart_;

private:
    // A short name: the runtime folder in it must leave room for the socket
    // names in a socket address.
    test::TempFolder session_;
};

TEST_F(UnplannedEnd, SigtermKeepsTheSettingsLikeQuit)
{
    test::HeldLock lock(settings());
    ASSERT_TRUE(lock.held());
    start(QStringLiteral("offscreen"));
    ASSERT_TRUE(toldTheLockIsHeld());

    editor_.terminate();
    EXPECT_EQ(endStatus(), 128 + 15);
    EXPECT_NE(journals().find("\"key\""), std::string::npos) << journals();
}

// A run whose main thread never gets back to its event loop (held, as by a
// call waiting on a disk that does not answer) ends a few seconds after
// SIGTERM all the same, its settings journaled.
TEST_F(UnplannedEnd, SigtermEndsARunWhoseMainThreadIsHeldOutsideItsLoop)
{
    test::HeldLock lock(settings());
    ASSERT_TRUE(lock.held());
    start(QStringLiteral("offscreen"), {}, {}, QStringLiteral(ZORV_HELD_MAIN_THREAD_PROBE));
    ASSERT_TRUE(editor_.waitForReadyRead(waitMs)) << "the probe did not start";
    ASSERT_EQ(editor_.readAllStandardOutput().trimmed().toStdString(), "held");

    editor_.terminate();
    EXPECT_EQ(endStatus(), 128 + 15);
    EXPECT_NE(journals().find("heldMainThreadProbe"), std::string::npos) << journals();
}

// SIGTERM while the main thread waits for long work that does not end (a
// stand-in editor): the run ends there as main ends it, not by the watch
// for a main thread that never comes back: it stops taking later starts
// (its socket goes), and a file handed over during the work is in Open
// Recent.
TEST_F(UnplannedEnd, SigtermDuringLongWorkEndsTheRunWhereItWaits)
{
    start(QStringLiteral("offscreen"), {}, QStringLiteral("a.wav"), QStringLiteral(ZORV_HELD_MAIN_THREAD_PROBE),
        {QStringLiteral("--working")});
    ASSERT_TRUE(editor_.waitForReadyRead(waitMs)) << "the stand-in did not start its work";
    ASSERT_EQ(editor_.readAllStandardOutput().trimmed().toStdString(), "working");
    ASSERT_EQ(sockets().size(), 1u) << "the stand-in takes no later starts";
    const fs::path b = files_.writeWav("b.wav", test::rampBuffer(4410, 1, 44100));
    ASSERT_TRUE(handedOver({b}));

    editor_.terminate();

    EXPECT_EQ(endStatus(), 128 + 15);
    EXPECT_TRUE(inOpenRecent(b)) << "the file handed over during the work is not in Open Recent";
    EXPECT_TRUE(sockets().empty()) << "the run ended still taking later starts";
}

// A later start's request taken while the main thread does not run its
// loop (a stand-in editor waiting on its input), never opened: an exit()
// from inside the run keeps it in Open Recent.
TEST_F(UnplannedEnd, ARequestNotYetOpenedIsInOpenRecentAfterAnExitFromInsideTheRun)
{
    start(QStringLiteral("offscreen"), {}, QStringLiteral("a.wav"), QStringLiteral(ZORV_HELD_MAIN_THREAD_PROBE),
        {QStringLiteral("--waiting")});
    ASSERT_TRUE(editor_.waitForReadyRead(waitMs)) << "the stand-in did not start";
    ASSERT_EQ(editor_.readAllStandardOutput().trimmed().toStdString(), "held");
    const fs::path b = files_.writeWav("b.wav", test::rampBuffer(4410, 1, 44100));
    ASSERT_TRUE(handedOver({b}));

    editor_.write("exit\n");

    EXPECT_EQ(endStatus(), 7);
    EXPECT_TRUE(inOpenRecent(b)) << "the request taken is not in Open Recent";
}

// An exit() from inside the run (a lost display) settles the run as main
// would before it ends: it stops taking later starts, its socket gone, so
// that no start is told its files were taken by a run that is ending.
TEST_F(UnplannedEnd, AnExitFromInsideTheRunStopsTakingLaterStartsBeforeItEnds)
{
    start(QStringLiteral("offscreen"), {}, QStringLiteral("a.wav"), QStringLiteral(ZORV_HELD_MAIN_THREAD_PROBE),
        {QStringLiteral("--waiting")});
    ASSERT_TRUE(editor_.waitForReadyRead(waitMs)) << "the stand-in did not start";
    ASSERT_EQ(editor_.readAllStandardOutput().trimmed().toStdString(), "held");
    ASSERT_EQ(sockets().size(), 1u) << "the stand-in takes no later starts";

    editor_.write("exit\n");

    EXPECT_EQ(endStatus(), 7);
    EXPECT_TRUE(sockets().empty()) << "the run ended still taking later starts";
}

// An exit() from inside the run ends the process there, with its status:
// nothing that exit's usual course runs after it runs (an exit handler made
// earlier stands for a library's and for the destructors of static objects,
// among them the worker pool's, which would wait for a read a disk holds).
TEST_F(UnplannedEnd, AnExitFromInsideTheRunEndsItWithNothingRunAfter)
{
    const fs::path marker = session() / "exit-handler-ran";
    start(QStringLiteral("offscreen"), {}, QString::fromStdString(marker.string()), QStringLiteral(ZORV_RUN_EXIT_PROBE));

    EXPECT_EQ(endStatus(), 7);
    EXPECT_FALSE(fs::exists(marker)) << "an exit handler made before the run's end ran";
}

// A line of /proc/<pid>/status: "SigBlk", the signals the process blocks.
std::string statusLine(const std::string& status, const std::string& name)
{
    const std::size_t at = status.find("\n" + name + ":");
    return at == std::string::npos ? std::string() : status.substr(at, status.find('\n', at + 1) - at);
}

// Whether /proc/<pid>/status says that the process ignores `signal`.
bool ignores(const std::string& status, int signal)
{
    const std::string line = statusLine(status, "SigIgn");
    return !line.empty() && (std::stoull(line.substr(line.find('\t') + 1), nullptr, 16) >> (signal - 1) & 1) != 0;
}

// The signals that end the run blocked for the thread of their own that
// takes them: a program the run starts (detached, as a folder is opened in
// the file manager) starts with the signals blocked that the run started
// with, and ignores SIGINT and SIGHUP where the run started ignoring them
// (SIGHUP under `nohup`), never deaf to them; SIGTERM, which the run takes
// whatever it started with, the program gets with its default action, even
// where whoever started the run ignored it.
TEST(UnplannedEndChildren, AProgramTheRunStartsBlocksWhatTheRunStartedWith)
{
    const int ignoredAtStart[] = {SIGHUP, SIGTERM};
    for (const int ignored : ignoredAtStart) {
        SCOPED_TRACE(std::string("the run started ignoring ") + ::sigabbrev_np(ignored));
        const test::TempFolder folder;
        const fs::path reported = folder / "status";
        test::inChildProcess([&] {
            ::signal(ignored, SIG_IGN);
            std::ifstream own("/proc/self/status");
            const std::string startedWith(std::istreambuf_iterator<char>(own), {});
            ASSERT_FALSE(statusLine(startedWith, "SigBlk").empty());
            ASSERT_TRUE(ignores(startedWith, ignored));
            unplannedEnd::takeEndingSignalsOnTheirOwnThread();
            ASSERT_TRUE(QProcess::startDetached(QStringLiteral("cp"),
                {QStringLiteral("/proc/self/status"), QString::fromStdString(reported.string())}));
            std::string status;
            ASSERT_TRUE(test::runMainLoopUntil([&] {
                std::ifstream in(reported);
                status.assign(std::istreambuf_iterator<char>(in), {});
                return status.find("\nSigCgt:") != std::string::npos;
            })) << "the program did not report";
            EXPECT_EQ(statusLine(status, "SigBlk"), statusLine(startedWith, "SigBlk"));
            for (const int signal : {SIGTERM, SIGINT, SIGHUP})
                EXPECT_EQ(ignores(status, signal), signal != SIGTERM && ignores(startedWith, signal))
                    << ::sigabbrev_np(signal);
        });
    }
}

// A file-size limit (`ulimit -f`) below what the start writes (the sound
// server's shared memory) and below the size of the file opened: the editor
// opens the file and runs on until it is ended.
TEST_F(UnplannedEnd, AFileSizeLimitEndsNothing)
{
    constexpr rlim_t limit = 1 << 20;
    const fs::path big = files_.writeWav("big.wav", test::rampBuffer(600000, 2, 44100));
    ASSERT_GT(fs::file_size(big), limit);
    editor_.setChildProcessModifier([] {
        rlimit fileSize {};
        ::getrlimit(RLIMIT_FSIZE, &fileSize);
        fileSize.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
    });
    start(QStringLiteral("offscreen"), {}, QStringLiteral("big.wav"));

    EXPECT_TRUE(openedInTime(big));
    ASSERT_EQ(editor_.state(), QProcess::Running)
        << (editor_.exitStatus() == QProcess::CrashExit ? "ended by signal " : "ended with status ")
        << editor_.exitCode();
    editor_.terminate();
    EXPECT_EQ(endStatus(), 128 + 15);
}

// Started with SIGINT and SIGHUP ignored (`nohup`, a script's background
// job), the editor leaves them so: neither ends it, and SIGTERM sent after
// them does (either, taken, would have ended the run first, with its own
// status).
TEST_F(UnplannedEnd, AStartWithSigintAndSighupIgnoredIsEndedByNeither)
{
    ignoredAtStart_ = {SIGINT, SIGHUP};
    start(QStringLiteral("offscreen"));
    ASSERT_TRUE(openedInTime(a_));

    ASSERT_EQ(::kill(editor_.processId(), SIGINT), 0);
    ASSERT_EQ(::kill(editor_.processId(), SIGHUP), 0);
    editor_.terminate();

    EXPECT_EQ(endStatus(), 128 + SIGTERM);
}

TEST_F(UnplannedEnd, ALostDisplayKeepsTheSettingsLikeQuit)
{
    test::XDisplay display;
    if (!display.started())
        GTEST_SKIP() << display.whyNot();
    test::HeldLock lock(settings());
    ASSERT_TRUE(lock.held());
    start(QStringLiteral("xcb"), QString::fromStdString(display.name()));
    ASSERT_TRUE(toldTheLockIsHeld());

    display.lose();
    EXPECT_NE(endStatus(), -1);
    EXPECT_NE(journals().find("\"key\""), std::string::npos) << journals();
}

// A later start hands the editor a file on a stick that stopped answering
// (its file system's process stopped), which it reads in the background and
// never finishes; Quit, SIGTERM and a lost display still end the editor
// within a few seconds, with that file kept in Open Recent. And a run whose
// main thread waits on the stick.
class EndWithAHeldRead : public UnplannedEnd {
protected:
    // Far above what ending takes (a file system's patience or two), even
    // with the sanitizers on a busy machine; a run that waits for the read
    // never ends.
    static constexpr int endWithinMs = 20000;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(UnplannedEnd::SetUp());
        if (stick_.whyNot())
            GTEST_SKIP() << *stick_.whyNot();
        onStick_ = files_.writeWav("stick/take.wav", test::rampBuffer(4410, 1, 44100));
        b_ = files_.writeWav("b.wav", test::rampBuffer(4410, 1, 44100));
    }
    void TearDown() override
    {
        UnplannedEnd::TearDown();
        stick_.tearDown();
    }

    // With the editor running on a.wav: the stick stops answering, and a
    // later start hands over its file and b.wav, in this order. Once b.wav
    // is in Open Recent, the editor has left the request's open behind it,
    // the stick's read started and held.
    void handOverAHeldRead()
    {
        ASSERT_TRUE(openedInTime(a_));
        ASSERT_TRUE(stick_.stopAnswering(onStick_)) << "the stick still answers";
        ASSERT_TRUE(handedOver({onStick_, b_}));
        ASSERT_TRUE(openedInTime(b_));
    }

    // The editor's status once it ended within endWithinMs; -1 otherwise.
    int endedInTime()
    {
        const bool ended = editor_.waitForFinished(endWithinMs);
        said_ += editor_.readAllStandardError().toStdString();
        return ended && editor_.exitStatus() == QProcess::NormalExit ? editor_.exitCode() : -1;
    }
    static std::string bytesOf(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Waits until the main thread of the editor's process waits in the
    // kernel for the stick's file system to answer (FUSE's wait).
    bool mainThreadWaitsOnFuse()
    {
        const auto editor = pid_t(editor_.processId());
        return test::runMainLoopUntil([&] { return test::FuseWait::holds(editor, editor); });
    }

    // The editor on an X display managed by openbox, pressed keys through
    // XTEST; on `before` and `file` (a.wav by default).
    void startUnderX(const fs::path& file = {}, const QStringList& before = {})
    {
        display_.emplace(test::XDisplay::managed);
        if (!display_->started())
            GTEST_SKIP() << display_->whyNot();
        keyboard_.emplace(display_->name());
        ASSERT_TRUE(keyboard_->connected());
        if (!keyboard_->hasXtest())
            GTEST_SKIP() << "the X server has no XTEST extension";
        start(QStringLiteral("xcb"), QString::fromStdString(display_->name()),
            file.empty() ? QStringLiteral("a.wav") : QString::fromStdString(file.string()),
            QStringLiteral(ZORV_EDITOR_PROGRAM), before);
    }
    // Waits until the editor shows `count` windows, one of them with the
    // keyboard's focus.
    bool focusedWindows(std::size_t count)
    {
        return test::runMainLoopUntil([&] {
            const auto windows = keyboard_->windowsOf(editor_.processId());
            return windows.size() == count && std::any_of(windows.begin(), windows.end(), [&](xcb_window_t window) {
                return keyboard_->hasFocus(window);
            });
        });
    }

    static constexpr uint32_t shiftKey = 0xffe1;   // XK_Shift_L
    static constexpr uint32_t controlKey = 0xffe3; // XK_Control_L
    static constexpr uint32_t aKey = 0x61;         // XK_a
    static constexpr uint32_t qKey = 0x71;         // XK_q
    static constexpr uint32_t rKey = 0x72;         // XK_r
    static constexpr uint32_t sKey = 0x73;         // XK_s
    static constexpr uint32_t returnKey = 0xff0d;  // XK_Return

    test::FatStick stick_{files_.path(""), 4096};
    fs::path onStick_;
    fs::path b_;
    std::optional<test::XDisplay> display_;
    std::optional<test::DesktopClient> keyboard_;
};

TEST_F(EndWithAHeldRead, SigtermEndsTheEditorAndKeepsTheSettings)
{
    start(QStringLiteral("offscreen"));
    ASSERT_NO_FATAL_FAILURE(handOverAHeldRead());

    editor_.terminate();

    EXPECT_EQ(endedInTime(), 128 + 15);
    EXPECT_TRUE(inOpenRecent(onStick_));
    EXPECT_FALSE(stick_.answeredSinceStopped()) << "the stick answered meanwhile";
}

// Quit as a person quits, with Ctrl+Q pressed in the editor's window on an X
// display managed by openbox.
TEST_F(EndWithAHeldRead, QuitEndsTheEditorAndKeepsTheSettings)
{
    ASSERT_NO_FATAL_FAILURE(startUnderX());
    ASSERT_NO_FATAL_FAILURE(handOverAHeldRead());
    // a.wav's, b.wav's and the alert that the stick does not answer
    ASSERT_TRUE(focusedWindows(3)) << "no window of the editor has the focus";

    keyboard_->hold({controlKey, qKey}, 50);

    EXPECT_EQ(endedInTime(), 0);
    EXPECT_TRUE(inOpenRecent(onStick_));
    EXPECT_FALSE(stick_.answeredSinceStopped()) << "the stick answered meanwhile";
}

// A save of the stick's file waits for the stick as long work (telling
// meanwhile that it does not answer): SIGTERM ends the editor all the same, the
// file as it was, since nothing took its place, and the settings kept (here
// journaled, another program holding their lock: the file opened is in Open
// Recent).
TEST_F(EndWithAHeldRead, SigtermDuringASaveTheStickHoldsLeavesTheFileWholeAndKeepsTheSettings)
{
    test::HeldLock lock(settings());
    ASSERT_TRUE(lock.held());
    ASSERT_NO_FATAL_FAILURE(startUnderX(onStick_));
    ASSERT_TRUE(toldTheLockIsHeld());
    ASSERT_TRUE(focusedWindows(1)) << "the editor's window has no focus";
    const std::string before = bytesOf(onStick_);
    ASSERT_TRUE(stick_.stopAnswering(onStick_)) << "the stick still answers";
    keyboard_->hold({controlKey, aKey}, 50); // Select All
    keyboard_->hold({shiftKey, rKey}, 50);   // Reverse
    // Keys pressed while the edit runs are dropped: Save once it is done.
    const xcb_window_t window = keyboard_->windowsOf(editor_.processId()).at(0);
    ASSERT_TRUE(test::runMainLoopUntil([&] { return keyboard_->titleOf(window).ends_with('*'); })) << "not edited";
    keyboard_->hold({controlKey, sKey}, 50);
    ASSERT_TRUE(focusedWindows(2)) << "no alert said that the disk does not answer";

    editor_.terminate();

    EXPECT_EQ(endedInTime(), 128 + 15);
    EXPECT_NE(journals().find(onStick_.string()), std::string::npos) << journals();
    stick_.resume();
    EXPECT_EQ(bytesOf(onStick_), before);
}

// A document on the stick and one elsewhere, both changed; the stick stops
// and Ctrl+S in its window waits for it, saying so; then it is taken away
// lazily, as a share whose server went for good, so that the save never
// ends. The other window still takes its keys and saves, and Ctrl+Q asks
// whether to quit leaving the stick's file as it was: Return ends the
// editor, the stick's file as it was.
TEST_F(EndWithAHeldRead, ASaveHeldForGoodHoldsOnlyItsWindowAndQuitEndsTheEditor)
{
    ASSERT_NO_FATAL_FAILURE(startUnderX(onStick_, {QString::fromStdString(b_.string())}));
    ASSERT_TRUE(openedInTime(onStick_));
    ASSERT_TRUE(focusedWindows(2)) << "no window of the editor has the focus";
    xcb_window_t other = 0;
    xcb_window_t held = 0;
    for (const xcb_window_t window : keyboard_->windowsOf(editor_.processId()))
        (keyboard_->titleOf(window).starts_with("b.wav") ? other : held) = window;
    ASSERT_TRUE(other && held);
    // Each window takes the keys once it has seen its focus come, as a
    // person sees it before pressing: the first answer to a ping shows that
    // the editor read the focus change, the second that it acted on what
    // that reading queued (the window's activation).
    // A window the editor shows activates itself a moment later: the focus
    // is given again until it stays through both answers.
    const auto focus = [&](xcb_window_t window) {
        return test::runMainLoopUntil([&] {
            return keyboard_->focus(window) && keyboard_->answersPing(window, waitMs)
                && keyboard_->answersPing(window, waitMs) && keyboard_->hasFocus(window);
        });
    };
    const auto edit = [&](xcb_window_t window) {
        keyboard_->hold({controlKey, aKey}, 50); // Select All
        keyboard_->hold({shiftKey, rKey}, 50);   // Reverse
        return test::runMainLoopUntil([&] { return keyboard_->titleOf(window).ends_with('*'); });
    };
    ASSERT_TRUE(focus(other));
    ASSERT_TRUE(edit(other)) << "not edited";
    ASSERT_TRUE(focus(held));
    ASSERT_TRUE(edit(held)) << "not edited";
    const std::string stickBefore = bytesOf(onStick_);
    const std::string otherBefore = bytesOf(b_);
    ASSERT_TRUE(stick_.stopAnswering(onStick_)) << "the stick still answers";
    keyboard_->hold({controlKey, sKey}, 50);
    ASSERT_TRUE(focusedWindows(3)) << "no alert said that the disk does not answer";
    // Taken away once the write waits there too, beside the save's look.
    ASSERT_TRUE(test::runMainLoopUntil([&] { return test::FuseWait::threadsHeld(pid_t(editor_.processId())) >= 2; }))
        << "the save's write did not wait on the stick";
    stick_.unmountLazily();

    ASSERT_TRUE(focus(other));
    keyboard_->hold({controlKey, sKey}, 50);
    EXPECT_TRUE(test::runMainLoopUntil([&] { return !keyboard_->titleOf(other).ends_with('*'); }))
        << "the other window did not save";
    const std::vector<xcb_window_t> before = keyboard_->windowsOf(editor_.processId());
    keyboard_->hold({controlKey, qKey}, 50);
    ASSERT_TRUE(focusedWindows(4)) << "Quit did not ask about the stick's file";
    xcb_window_t question = 0;
    for (const xcb_window_t window : keyboard_->windowsOf(editor_.processId()))
        if (std::find(before.begin(), before.end(), window) == before.end())
            question = window;
    ASSERT_TRUE(focus(question)) << "the question did not take the keyboard";
    keyboard_->hold({returnKey}, 50);

    EXPECT_EQ(endedInTime(), 0);
    EXPECT_NE(bytesOf(b_), otherBefore) << "the other window's save did not land";
    stick_.tearDown();
    stick_.remount(false);
    EXPECT_EQ(bytesOf(onStick_), stickBefore);
}

// The display lost while a read is held ends the editor as SIGTERM does,
// the file being read in Open Recent; a server that comes back on the
// display meanwhile is left alone.
TEST_F(EndWithAHeldRead, ALostDisplayEndsTheEditorAndADisplayBackMeanwhileIsNotUsed)
{
    display_.emplace(test::XDisplay::bare);
    if (!display_->started())
        GTEST_SKIP() << display_->whyNot();
    start(QStringLiteral("xcb"), QString::fromStdString(display_->name()));
    ASSERT_NO_FATAL_FAILURE(handOverAHeldRead());

    display_->lose();
    ASSERT_TRUE(display_->comeBack()) << "no server came back on " << display_->name();

    EXPECT_NE(endedInTime(), -1) << (editor_.state() == QProcess::NotRunning ? "crashed" : "still running");
    EXPECT_TRUE(inOpenRecent(onStick_));
}

// A start whose Qt settings' folder (XDG_CONFIG_HOME, as a home on a
// network mount whose server went) is on the stopped stick: the application
// object's making waits on it in the kernel, from where only a fatal signal
// wakes the main thread. SIGTERM ends the start all the same.
TEST_F(EndWithAHeldRead, SigtermEndsAStartWhoseQtSettingsAreOnTheStoppedStick)
{
    configHome_ = stick_.path() / "config";
    fs::create_directories(*configHome_);
    ASSERT_TRUE(stick_.stopAnswering(onStick_)) << "the stick still answers";
    start(QStringLiteral("offscreen"));
    ASSERT_TRUE(editor_.waitForStarted(waitMs)) << "the editor did not start";
    ASSERT_TRUE(mainThreadWaitsOnFuse()) << "the editor's start does not wait on the stick";

    editor_.terminate();

    EXPECT_EQ(endedInTime(), 128 + 15);
    EXPECT_FALSE(stick_.answeredSinceStopped()) << "the stick answered meanwhile";
}

// Each signal that ends the run: SIGTERM (a logout, `kill`), SIGINT (Ctrl+C
// in the terminal it runs in), SIGHUP (that terminal closed).
class EndWithAHeldReadBySignal : public EndWithAHeldRead, public ::testing::WithParamInterface<int> { };

// The main thread held in the kernel (a stand-in editor, in a stat of the
// file it is reading on the stick) after a later start handed that file
// over, and another start handed a file over meanwhile: the signal ends the
// run with 128 + it, and both files, which never opened, are in Open Recent.
TEST_P(EndWithAHeldReadBySignal, WithTheMainThreadHeldKeepsTheFilesHandedOverInOpenRecent)
{
    start(QStringLiteral("offscreen"), {}, QStringLiteral("a.wav"), QStringLiteral(ZORV_HELD_MAIN_THREAD_PROBE),
        {QStringLiteral("--serving")});
    ASSERT_NO_FATAL_FAILURE(handOverAHeldRead());
    // Its line may have come while the hand-over was waited for.
    ASSERT_TRUE(editor_.canReadLine() || editor_.waitForReadyRead(waitMs)) << "the stand-in was not held";
    ASSERT_EQ(editor_.readAllStandardOutput().trimmed().toStdString(), "held");
    ASSERT_TRUE(mainThreadWaitsOnFuse()) << "the stand-in's main thread does not wait on the stick";
    const fs::path c = files_.writeWav("c.wav", test::rampBuffer(4410, 1, 44100));
    ASSERT_TRUE(handedOver({c}));

    ASSERT_EQ(::kill(editor_.processId(), GetParam()), 0);

    EXPECT_EQ(endedInTime(), 128 + GetParam());
    EXPECT_TRUE(inOpenRecent(onStick_)) << "the file being read is not in Open Recent";
    EXPECT_TRUE(inOpenRecent(c)) << "the file handed over while the main thread was held is not in Open Recent";
    EXPECT_FALSE(stick_.answeredSinceStopped()) << "the stick answered meanwhile";
}

INSTANTIATE_TEST_SUITE_P(, EndWithAHeldReadBySignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
    [](const ::testing::TestParamInfo<int>& info) { return std::string(::sigabbrev_np(info.param)); });

// The main thread held in the kernel, in a stat on the stick: a SIGTERM
// that thread took would stay pending for ever, since only a fatal signal
// wakes such a wait. The run ends all the same, its settings written.
TEST_F(EndWithAHeldRead, SigtermEndsARunWhoseMainThreadWaitsOnTheStickInTheKernel)
{
    ASSERT_TRUE(stick_.stopAnswering(onStick_)) << "the stick still answers";
    start(QStringLiteral("offscreen"), {}, QString::fromStdString(onStick_.string()),
        QStringLiteral(ZORV_HELD_MAIN_THREAD_PROBE));
    ASSERT_TRUE(editor_.waitForReadyRead(waitMs)) << "the probe did not start";
    ASSERT_EQ(editor_.readAllStandardOutput().trimmed().toStdString(), "held");
    ASSERT_TRUE(mainThreadWaitsOnFuse()) << "the probe's main thread does not wait on the stick";

    editor_.terminate();

    EXPECT_EQ(endedInTime(), 128 + 15);
    std::ifstream in(settings());
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(in), {}).find("heldMainThreadProbe"), std::string::npos);
    EXPECT_FALSE(stick_.answeredSinceStopped()) << "the stick answered meanwhile";
}

// Quit with a file panel's listing held by the stopped stick (the panel
// gone, its model kept for the thread that lists, in a stand-in editor):
// the run ends as beside a held read, leaving that thread behind, with
// nothing of exit's usual course run, which would wait for it.
TEST_F(EndWithAHeldRead, QuitWithAPanelsListingHeldEndsTheRunLeavingItBehind)
{
    ASSERT_TRUE(stick_.stopAnswering(onStick_)) << "the stick still answers";
    // The folder that holds the stick's mount point: it answers, and its
    // listing asks the stick about its top.
    start(QStringLiteral("offscreen"), {}, QStringLiteral("a.wav"), QStringLiteral(ZORV_HELD_MAIN_THREAD_PROBE),
        {QStringLiteral("--listing"), QString::fromStdString(stick_.path().parent_path().string())});
    ASSERT_TRUE(editor_.waitForReadyRead(waitMs)) << "the stand-in showed no panel";
    ASSERT_EQ(editor_.readAllStandardOutput().trimmed().toStdString(), "listing");
    const auto editor = pid_t(editor_.processId());
    ASSERT_TRUE(test::runMainLoopUntil([&] { return test::FuseWait::threadsHeld(editor) > 0; }))
        << "the panel's listing does not wait on the stick";

    editor_.write("quit\n");

    EXPECT_EQ(endedInTime(), 0);
    EXPECT_EQ(editor_.readAllStandardOutput().trimmed().toStdString(), "") << "exit's usual course ran";
    EXPECT_FALSE(stick_.answeredSinceStopped()) << "the stick answered meanwhile";
}

} // namespace
} // namespace zorv
