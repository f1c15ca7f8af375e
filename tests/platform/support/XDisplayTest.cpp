// A display of a test's own leaves nothing of its server in /tmp, whether the
// test ends it or loses it on purpose, so later runs find its number free;
// one whose window manager never comes up, or whose turn to start never
// comes, ends the test that asked for it, saying why.
#include "support/XDisplay.h"

#include "platform/files/FileStamp.h"
#include "support/HangGuard.h"
#include "support/MainLoop.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

namespace zorv {
namespace {

namespace fs = std::filesystem;

// The process a server's lock file names; 0 when there is none.
pid_t holderOf(const fs::path& lock)
{
    pid_t pid = 0;
    std::ifstream(lock) >> pid;
    return pid;
}

TEST(XDisplay, LeavesNoSocketOrLockFileBehind)
{
    struct Case {
        const char* name;
        std::function<void(std::optional<test::XDisplay>&)> end;
    };
    const Case cases[] = {
        {"ended", [](std::optional<test::XDisplay>& display) { display.reset(); }},
        {"lost", [](std::optional<test::XDisplay>& display) {
             display->lose();
             display.reset();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<test::XDisplay> display(std::in_place);
        if (!display->started())
            GTEST_SKIP() << display->whyNot();
        // Where every X server keeps them, whatever TMPDIR says. Xvfb
        // makes no lock file when it finds its number itself; one that did
        // would name it.
        const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(display->number());
        const fs::path lock = "/tmp/.X" + std::to_string(display->number()) + "-lock";
        const std::optional<platform::FileStamp> made = platform::FileStamp::of(socket);
        ASSERT_TRUE(made) << socket;
        const pid_t server = holderOf(lock);

        c.end(display);
        // A server started since may have taken the number: then what is
        // there is its own.
        EXPECT_NE(platform::FileStamp::of(socket), made) << socket << " left behind";
        if (server != 0) {
            EXPECT_NE(holderOf(lock), server) << lock << " left behind";
        }
    }
}

// The failures a display's start ends the test with, each fatal.
std::vector<testing::TestPartResult> failuresOfStarting(test::XDisplay::Manager manager, int turnWithinMs)
{
    testing::TestPartResultArray failures;
    {
        const testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        const test::XDisplay display(manager, turnWithinMs);
    }
    std::vector<testing::TestPartResult> all;
    for (int i = 0; i < failures.size(); ++i)
        all.push_back(failures.GetTestPartResult(i));
    return all;
}

// A shell script in openbox's place, first on PATH while it lives.
class OpenboxStandIn {
public:
    explicit OpenboxStandIn(const std::string& script)
    {
        std::ofstream(programs_ / "openbox") << "#!/bin/sh\n" << script << "\n";
        fs::permissions(programs_ / "openbox", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        onPath_.emplace("PATH", programs_.path().string() + ":" + (path ? path : ""));
    }

private:
    test::TempFolder programs_;
    std::optional<test::ScopedEnvironment> onPath_;
};

// An openbox that ends at once, every time it is started: the display fails
// the test fatally, so that a fixture holding it runs no test body, saying
// how openbox ended and what it said (openbox tells why on its standard
// output).
TEST(XDisplay, AWindowManagerThatNeverComesUpFailsTheTestWithItsStatusAndOutput)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "needs Xvfb";
    const OpenboxStandIn openbox("echo \"no display for me\"\necho \"and so I end\" >&2\nexit 3");

    const std::vector<testing::TestPartResult> failures = failuresOfStarting(test::XDisplay::managed, test::XDisplay::turnWithinMs);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(failures[0].fatally_failed());
    const std::string message = failures[0].message();
    for (const char* part : {"openbox did not start on :", "ended with status 3", "no display for me", "and so I end"})
        EXPECT_NE(message.find(part), std::string::npos) << "no \"" << part << "\" in: " << message;
}

// The file of the lock that gives the displays their turn to start.
std::string turnLock()
{
    return QCoreApplication::applicationDirPath().toStdString() + "/.x-display-start.lock";
}

// Takes the turn as another display's start takes it, on a file description
// of its own, and empties its file: the description, -1 where it failed.
// Another program's start may hold the turn for a moment.
int takeTurn(const std::string& lock)
{
    const int held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (held < 0)
        return -1;
    if (!test::runMainLoopUntil([&] { return ::flock(held, LOCK_EX | LOCK_NB) == 0; }) || ::ftruncate(held, 0) != 0) {
        ::close(held);
        return -1;
    }
    return held;
}

// Another test program's display starting for ever (a process holding the
// turn to start and never letting go): the display waits for its turn only
// so long, then fails the test naming the lock and its holder.
TEST(XDisplay, ATurnToStartThatNeverComesFailsTheTestNamingItsHolder)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "needs Xvfb";
    const std::string lock = turnLock();
    const int held = takeTurn(lock);
    ASSERT_GE(held, 0) << lock;
    const std::string pid = std::to_string(::getpid());
    ASSERT_EQ(::pwrite(held, pid.data(), pid.size(), 0), ssize_t(pid.size()));

    std::vector<testing::TestPartResult> failures;
    {
        const test::HangGuard guard("a display waiting for its turn to start", std::chrono::seconds(60));
        failures = failuresOfStarting(test::XDisplay::bare, 1000);
    }
    ::close(held);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(failures[0].fatally_failed());
    const std::string message = failures[0].message();
    for (const std::string& part : {lock, std::string("held for 1 s"), "process " + pid + " ("})
        EXPECT_NE(message.find(part), std::string::npos) << "no \"" << part << "\" in: " << message;
}

// While a display starts, the file of the lock that gives the turn names
// this process, so another program waiting for its turn can name it. Seen
// by an openbox that prints the file, run while the turn is held.
TEST(XDisplay, WhileItStartsTheTurnsLockNamesThisProcess)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "needs Xvfb";
    const std::string lock = turnLock();
    {
        // Named by no one to begin with: taken, emptied and let go.
        const int held = takeTurn(lock);
        ASSERT_GE(held, 0) << lock;
        ::close(held);
    }
    const OpenboxStandIn openbox("echo \"the turn is held by [$(cat '" + lock + "')]\"\nexit 3");
    const std::vector<testing::TestPartResult> failures
        = failuresOfStarting(test::XDisplay::managed, test::XDisplay::turnWithinMs);
    ASSERT_EQ(failures.size(), 1u);
    const std::string message = failures[0].message();
    const std::string named = "the turn is held by [" + std::to_string(::getpid()) + "]";
    EXPECT_NE(message.find(named), std::string::npos) << "no \"" << named << "\" in: " << message;
}

// The server keeps what its clients left on it when the last one leaves (a
// property of the root window here). A server that starts afresh then ends
// the connection of a client that came meanwhile, as openbox does while the
// display looks for it.
TEST(XDisplay, TheServerIsNotStartedAfreshWhenItsLastClientLeaves)
{
    const test::XDisplay display;
    if (!display.started())
        GTEST_SKIP() << display.whyNot();
    const auto connectTo = [&] {
        return std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>(
            xcb_connect(display.name().c_str(), nullptr), &xcb_disconnect);
    };
    const auto rootOf = [](xcb_connection_t* connection) {
        return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    };
    const char mark[] = "left by the first client";
    {
        const auto first = connectTo();
        ASSERT_FALSE(xcb_connection_has_error(first.get()));
        xcb_change_property(first.get(), XCB_PROP_MODE_REPLACE, rootOf(first.get()), XCB_ATOM_WM_NAME,
            XCB_ATOM_STRING, 8, sizeof mark - 1, mark);
        xcb_flush(first.get());
        std::free(xcb_get_input_focus_reply(first.get(), xcb_get_input_focus(first.get()), nullptr));
    }
    // A client of each round leaves last too: a server that starts afresh
    // then has done so by one of the later rounds.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(test::runMainLoopForTicks(50, 2));
        const auto next = connectTo();
        ASSERT_FALSE(xcb_connection_has_error(next.get()));
        xcb_get_property_reply_t* property = xcb_get_property_reply(next.get(),
            xcb_get_property(next.get(), 0, rootOf(next.get()), XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64), nullptr);
        ASSERT_NE(property, nullptr);
        const std::string value(static_cast<const char*>(xcb_get_property_value(property)),
            std::size_t(xcb_get_property_value_length(property)));
        std::free(property);
        ASSERT_EQ(value, mark) << "the server started afresh when its last client left";
    }
}

} // namespace
} // namespace zorv
