// A display of a test's own leaves nothing of its server in /tmp, whether the
// test ends it or loses it on purpose, so later runs find its number free;
// one whose window manager never comes up ends the test that asked for it.
#include "support/XDisplay.h"

#include "platform/files/FileStamp.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QStandardPaths>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include <sys/types.h>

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

// An openbox that ends at once, every time it is started: the display fails
// the test fatally, so that a fixture holding it runs no test body.
TEST(XDisplay, AWindowManagerThatNeverComesUpFailsTheTestFatally)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "needs Xvfb";
    const test::TempFolder programs;
    {
        std::ofstream(programs / "openbox") << "#!/bin/sh\nexit 1\n";
    }
    fs::permissions(programs / "openbox", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    const test::ScopedEnvironment onPath("PATH", programs.path().string() + ":" + (path ? path : ""));
    EXPECT_FATAL_FAILURE({ const test::XDisplay display(test::XDisplay::managed); }, "openbox did not start");
}

} // namespace
} // namespace zorv
