// A file-system call with a deadline: past it the caller goes on without the
// answer, the call is left to finish, and no second call about the same file
// starts while it has not, so calls stuck in the kernel never pile up.
#include "platform/files/EachAnswered.h"
#include "platform/files/FileSystemDeadline.h"
#include "support/Gate.h"
#include "support/HangGuard.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zorv::platform {
namespace {

using namespace std::chrono_literals;

// Far above any time a call that does not wait takes: never reached by one.
constexpr std::chrono::milliseconds kAmple{30000};

TEST(FileSystemDeadline, AStuckCallIsLeftToFinishAndNoOtherAboutItsFileStartsMeanwhile)
{
    const test::HangGuard guard("a call that does not answer");
    std::promise<void> release;
    const std::shared_future<void> answers = release.get_future().share();
    std::atomic<int> stuckRuns = 0;
    EXPECT_FALSE(finishedWithin("/stick/take.wav", [answers, &stuckRuns] {
        ++stuckRuns;
        answers.wait();
    }, 50ms));

    std::atomic<int> laterRuns = 0;
    EXPECT_FALSE(finishedWithin("/stick/take.wav", [&laterRuns] { ++laterRuns; }, kAmple));
    EXPECT_EQ(answerWithin<int>("/stick/take.wav", [] { return 1; }, kAmple), std::nullopt);
    EXPECT_EQ(laterRuns, 0) << "a second call about a file whose call is stuck started";
    // Another file is asked as ever.
    EXPECT_EQ(answerWithin<int>("/stick/other.wav", [] { return 2; }, kAmple), 2);

    release.set_value();
    // Once the stuck call finished, its file is asked again.
    const auto until = std::chrono::steady_clock::now() + kAmple;
    while (!finishedWithin("/stick/take.wav", [&laterRuns] { ++laterRuns; }, kAmple)
           && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(laterRuns, 1);
    EXPECT_EQ(stuckRuns, 1);
}

// A disk that is slow but answers (a stick waking up, a busy network mount)
// is waited for: a call that takes some tenths of a second is no disk that
// stopped answering.
TEST(FileSystemDeadline, ADiskSlowForAFewTenthsOfASecondIsWaitedFor)
{
    EXPECT_TRUE(finishedWithin("/stick/slow.wav", [] { std::this_thread::sleep_for(300ms); }));
    EXPECT_EQ(answerWithin<int>("/stick/slower.wav", [] {
        std::this_thread::sleep_for(300ms);
        return 4;
    }), 4);
}

// A look of many calls on a disk that answers each slowly (a network share
// with a thousand files) is waited for to its end, however long it takes in
// all, as long as it tells of each answer; once its disk stops answering it
// is given up a second after the last answer, not before, and soon after.
TEST(FileSystemDeadline, ALookOfManySlowCallsIsGivenUpOnlyWhereItsDiskIsSilentForThePatience)
{
    const test::HangGuard guard("a look of many slow calls");
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    // 60 calls of 50 ms: three seconds in all.
    EXPECT_EQ(answerWithin<int>("/share/slices", [] {
        int answered = 0;
        for (; answered < 60; ++answered) {
            std::this_thread::sleep_for(50ms);
            fileSystemAnswered();
        }
        return answered;
    }), 60) << "a slow disk that answered every call was given up";
    EXPECT_GE(Clock::now() - started, 3s);

    // Ten answers, then none.
    std::promise<void> release;
    const std::shared_future<void> answers = release.get_future().share();
    const auto lastAnswer = std::make_shared<std::atomic<Clock::time_point>>(Clock::now());
    const bool finished = finishedWithin("/share/stopped", [answers, lastAnswer] {
        for (int call = 0; call < 10; ++call) {
            std::this_thread::sleep_for(50ms);
            lastAnswer->store(Clock::now());
            fileSystemAnswered();
        }
        answers.wait();
    });
    const auto silence = Clock::now() - lastAnswer->load();
    release.set_value();
    EXPECT_FALSE(finished);
    EXPECT_GE(silence, 1s) << "given up before its disk was silent for the patience";
    // Far above a second, for a busy machine, and far below the wait of a
    // stuck call.
    EXPECT_LT(silence, 5s) << "waited on long after its disk stopped answering";
}

TEST(FileSystemDeadline, WhatACallInTimeThrowsIsThrownToTheCaller)
{
    EXPECT_THROW(finishedWithin("/music/take.wav", [] { throw std::runtime_error("Input/output error"); }, kAmple),
                 std::runtime_error);
    // The file is free again afterwards.
    EXPECT_EQ(answerWithin<int>("/music/take.wav", [] { return 3; }, kAmple), 3);
}

using zorv::test::Gate;

// A call its caller gave up on is not waited for again: the next about its
// file answers at once however patient it is, and only a wait for an idle
// disk waits for it; once it finished, the next runs.
TEST(FileSystemDeadline, ACallGivenUpOnIsNotWaitedForByTheNext)
{
    const test::HangGuard guard("a call given up on");
    const auto gate = std::make_shared<Gate>();
    std::atomic<int> runs = 0;
    EXPECT_FALSE(finishedWithin("/stick/held.wav", [gate] { gate->pass(); }, 50ms));
    // Opened at the latest long after any answer given at once: a later call
    // that waited for the held one would then see it finish, and run.
    std::thread opener = gate->openOnceToldOrAfter(10s);
    EXPECT_FALSE(finishedWithin("/stick/held.wav", [&runs] { ++runs; }, kAmple));
    EXPECT_FALSE(idleWithin("/stick/held.wav", 0ms));
    gate->tell();
    opener.join();
    EXPECT_EQ(runs, 0) << "the next call waited for one given up on";

    EXPECT_TRUE(idleWithin("/stick/held.wav", kAmple));
    EXPECT_TRUE(finishedWithin("/stick/held.wav", [&runs] { ++runs; }, kAmple));
    EXPECT_EQ(runs, 1);
}

// A call that allows itself longer (a wait for another program's lock) is
// waited for beyond the patience; one that another caller still waits for
// is waited for before the next starts, and that next then runs.
TEST(FileSystemDeadline, ACallIsWaitedForAsLongAsItAllowsAndOneUnderWayFirst)
{
    const test::HangGuard guard("a call under way");
    static constexpr std::chrono::milliseconds patience {200};
    EXPECT_TRUE(finishedWithin("/settings/take.json", [] {
        waitLonger(4 * patience);
        std::this_thread::sleep_for(patience * 3 / 2);
    }, patience)) << "the caller did not wait as long as the call allowed";

    const auto gate = std::make_shared<Gate>();
    std::thread other([gate] { EXPECT_TRUE(finishedWithin("/settings/take.json", [gate] { gate->pass(); }, 60s)); });
    // The other's call is under way, its caller waiting: waited for.
    while (idleWithin("/settings/take.json", 0ms))
        std::this_thread::yield();
    std::thread opener([gate] {
        std::this_thread::sleep_for(patience / 2);
        gate->openIt();
    });
    bool ran = false;
    EXPECT_TRUE(finishedWithin("/settings/take.json", [&ran] { ran = true; }, 30s));
    EXPECT_TRUE(ran);
    opener.join();
    other.join();
}

// A look through many files that each answer in a fraction of the patience
// is waited for to its end, its loop telling each answer: over a list, and
// over a folder's listing.
TEST(FileSystemDeadline, ALoopOverEachAnsweredOrAFolderListingTellsEveryStep)
{
    const test::HangGuard guard("a look through many files");
    static constexpr std::chrono::milliseconds patience {250};
    static constexpr std::chrono::milliseconds step {25};
    static constexpr int count = 40; // four patiences in all
    const std::vector<int> files(count, 0);
    EXPECT_EQ(answerWithin<int>("/share/list", [files] {
        int looked = 0;
        for ([[maybe_unused]] const int file : eachAnswered(files)) {
            std::this_thread::sleep_for(step);
            ++looked;
        }
        return looked;
    }, patience), count) << "a look that answered every step was given up";

    const test::TempFolder folder;
    for (int i = 0; i < count; ++i)
        std::ofstream(folder.path() / ("slice-" + std::to_string(i) + ".wav"));
    EXPECT_EQ(answerWithin<int>(folder.path(), [path = folder.path()] {
        int listed = 0;
        for ([[maybe_unused]] const auto& entry : FolderListing(path)) {
            std::this_thread::sleep_for(step);
            ++listed;
        }
        return listed;
    }, patience), count) << "a listing that answered every step was given up";
}

} // namespace
} // namespace zorv::platform
