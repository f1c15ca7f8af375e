// Code a test runs in a child process can neither hang the run nor be
// forked into a deadlock: a child that never ends is killed and reported,
// after what it holds is freed, and a child is the test program started
// afresh, whatever threads the program runs, working on the test's own
// folders.
#include "support/InChildProcess.h"
#include "support/KilledWriter.h"
#include "support/TempFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <unistd.h>

namespace zorv {
namespace {

TEST(InChildProcess, AChildThatNeverEndsIsKilledAndReportedAfterItsHoldIsFreed)
{
    bool freed = false;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_NONFATAL_FAILURE(
        test::inChildProcess([] { ::pause(); }, std::chrono::seconds(1), [&] { freed = true; }),
        "still running after 1 s");
    EXPECT_TRUE(freed);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

TEST(InChildProcess, AChildsFailuresComeBackAsTheTestsOwn)
{
    EXPECT_NONFATAL_FAILURE(test::inChildProcess([] { ADD_FAILURE() << "found in the child"; }), "found in the child");
    EXPECT_NONFATAL_FAILURE(test::inChildProcess([] { ::_exit(3); }), "ended with status");
}

// A thread holding the allocator's lock in a forked child would never let
// it go; the child is the program started afresh, and has its own.
TEST(InChildProcess, RunsBesideAnotherThreadThatAllocatesAllTheTime)
{
    std::atomic<bool> done = false;
    std::thread other([&] {
        while (!done)
            std::string(4096, 'x').swap(*std::make_unique<std::string>());
    });
    for (int i = 0; i < 3; ++i)
        test::inChildProcess([] { EXPECT_EQ(std::string(100, 'y').size(), 100u); }, std::chrono::seconds(30));
    done = true;
    other.join();
}

// The child works on what the test made before the call, in the program's
// folders, and what it writes is there for the test once it has ended; a
// call of a part the child was not started for is passed over whole.
TEST(InChildProcess, AChildWorksOnTheTestsFoldersAndFiles)
{
    const test::TempFolder folder;
    const std::string home = std::getenv("HOME");
    test::writeFile(folder / "made", "by the test");
    test::inChildProcess([&] {
        EXPECT_EQ(std::getenv("HOME"), home);
        EXPECT_EQ(test::readFile(folder / "made"), "by the test");
        test::writeFile(folder / "written", "by the child");
    });
    EXPECT_EQ(test::readFile(folder / "written"), "by the child");
    for (const std::string part : {"first", "second"}) {
        test::ChildCalls::part([&] {
            const test::TempFolder inPart;
            test::inChildProcess([&] { test::writeFile(inPart / "part", part); });
            // What follows depends on this part's child: run again in the
            // other part's child, it would end the test before its call.
            if (test::readFile(inPart / "part") != part)
                throw std::runtime_error("the part's child wrote nothing");
        });
    }
    const test::KilledWriter writer([&] {
        test::writeFile(folder / "killed", "by the writer");
        test::KilledWriter::stopHere();
    });
    EXPECT_TRUE(writer.stopped());
    EXPECT_EQ(test::readFile(folder / "killed"), "by the writer");
}

} // namespace
} // namespace zorv
