// A file-system call with a deadline: past it the caller goes on without the
// answer, the call is left to finish, and no second call on the same disk
// starts while it has not, so calls stuck in the kernel never pile up.
#include "platform/files/EachAnswered.h"
#include "platform/files/FileSystemDeadline.h"
#include "support/FatStick.h"
#include "support/FuseWait.h"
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

// A stick in a folder whose name the kernel's list of mounts writes escaped.
struct StickBeside {
    test::TempFolder place;
    const std::filesystem::path folder = [this] {
        std::filesystem::create_directory(place.path() / "USB stick");
        return place.path() / "USB stick";
    }();
    test::FatStick stick{folder, 1024};
};

// A call stuck on a disk (a stick that stopped answering, a network mount)
// is left to finish. Meanwhile no other call on that disk starts, whatever
// its file: the same, another, one not there, one reached through a link
// on another disk; each answers at once however patient it is. Calls on
// another disk, through a link there included, go on as ever.
TEST(FileSystemDeadline, AStuckCallIsLeftToFinishAndNoOtherOnItsDiskStartsMeanwhile)
{
    StickBeside beside;
    const test::FatStick& stick = beside.stick;
    if (stick.whyNot())
        GTEST_SKIP() << *stick.whyNot();
    const test::HangGuard guard("a call that does not answer");
    const std::filesystem::path take = stick.path() / "take.wav";
    std::ofstream(take).put('w');
    std::ofstream(stick.path() / "other.wav").put('w');
    const std::filesystem::path here = beside.place.path() / "here.wav";
    std::ofstream(here).put('h');
    std::filesystem::create_directory_symlink(stick.path(), beside.place.path() / "to stick");
    std::filesystem::create_symlink(here, beside.place.path() / "to here.wav");

    std::promise<void> release;
    const std::shared_future<void> answers = release.get_future().share();
    std::atomic<int> stuckRuns = 0;
    EXPECT_FALSE(finishedWithin(take, [answers, &stuckRuns] {
        ++stuckRuns;
        answers.wait();
    }, 50ms));
    // Given up on before its thread may have reached the stick: it is there now.
    while (stuckRuns == 0)
        std::this_thread::yield();

    std::atomic<int> laterRuns = 0;
    for (const std::filesystem::path& file : {take, stick.path() / "other.wav", stick.path() / "missing.wav",
             beside.place.path() / "to stick" / "other.wav"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(finishedWithin(file, [&laterRuns] { ++laterRuns; }, kAmple));
        EXPECT_EQ(answerWithin<int>(file, [] { return 1; }, kAmple), std::nullopt);
        EXPECT_FALSE(stampWithin(file, kAmple).answered);
    }
    EXPECT_EQ(laterRuns, 0) << "a call on a disk whose call is stuck started";
    // Another disk is asked as ever, a link there included.
    EXPECT_EQ(answerWithin<int>(here, [] { return 2; }, kAmple), 2);
    EXPECT_EQ(answerWithin<int>(beside.place.path() / "to here.wav", [] { return 3; }, kAmple), 3);
    EXPECT_TRUE(stampWithin(here, kAmple).answered);
    // A call with no limit waits for the disk instead, and runs once it answers.
    std::atomic<int> patientRuns = 0;
    std::thread patient([&] {
        EXPECT_TRUE(finishedWithin(stick.path() / "other.wav", [&patientRuns] { ++patientRuns; }, kUntilItAnswers));
    });
    EXPECT_EQ(patientRuns, 0);

    release.set_value();
    patient.join();
    EXPECT_EQ(patientRuns, 1);
    // Once the stuck call finished, its disk is asked again.
    EXPECT_TRUE(idleWithin(take, kAmple));
    EXPECT_TRUE(finishedWithin(take, [&laterRuns] { ++laterRuns; }, kAmple));
    EXPECT_TRUE(finishedWithin(stick.path() / "other.wav", [&laterRuns] { ++laterRuns; }, kAmple));
    EXPECT_EQ(laterRuns, 2);
    EXPECT_EQ(stuckRuns, 1);
}

// A look through many files (the open documents') on a stick that stopped
// answering waits on it once: the first file's call is held there and given
// up, every later one answers at once without asking it, so one thread in
// all waits on the stick, whatever the number of files.
TEST(FileSystemDeadline, ALookThroughManyFilesOnAStoppedDiskWaitsOnItOnce)
{
    StickBeside beside;
    test::FatStick& stick = beside.stick;
    if (stick.whyNot())
        GTEST_SKIP() << *stick.whyNot();
    std::vector<std::filesystem::path> files;
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav"}) {
        files.push_back(stick.path() / name);
        std::ofstream(files.back()).put('s');
    }
    const std::filesystem::path here = beside.place.path() / "here.wav";
    std::ofstream(here).put('h');
    files.insert(files.begin() + 3, here);
    // Made last: once a stat of it waits, the kernel answers none of the others.
    std::ofstream(stick.path() / "stopped.wav").put('s');
    ASSERT_TRUE(stick.stopAnswering(stick.path() / "stopped.wav")) << "the stick still answers";
    const test::HangGuard guard("a look through many files on a stopped stick", test::HangGuard::fewDeadlinesLimit,
        [&] { stick.tearDown(); });
    const int heldBefore = test::FuseWait::threadsHeld();

    const std::vector<TimelyStamp> stamps = stampsWithin(files);

    EXPECT_EQ(test::FuseWait::threadsHeld() - heldBefore, 1) << "threads waiting on the stopped stick";
    ASSERT_EQ(stamps.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(stamps[i].answered, files[i] == here) << files[i];
    EXPECT_FALSE(stick.answeredSinceStopped()) << "the stick answered meanwhile";
    stick.resume();
    // Once the stick answers and the held call finished, its files answer.
    EXPECT_TRUE(idleWithin(files.front(), kUntilItAnswers));
    EXPECT_TRUE(stampWithin(files.back(), kAmple).answered);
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
    // Its disk is asked again once it finished, as the next test asks it.
    EXPECT_TRUE(idleWithin("/share/stopped", kAmple));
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

// A call with no limit on a disk that holds a call given up on is not
// refused: it waits for that call, as it would wait for the disk, and runs
// once it finished. The held call finishes once the other is seen waiting.
TEST(FileSystemDeadline, ACallWithNoLimitWaitsForTheDisksHeldCallAndThenRuns)
{
    const test::HangGuard guard("a call with no limit beside a held one");
    const test::TempFolder folder;
    const std::filesystem::path held = folder.path() / "held.wav";
    const std::filesystem::path other = folder.path() / "other.wav";
    const auto gate = std::make_shared<Gate>();
    const auto reached = std::make_shared<std::promise<void>>();
    EXPECT_FALSE(finishedWithin(held, [gate, reached] {
        reached->set_value();
        gate->pass();
    }, 0ms));
    // Given up on before its thread may have reached the disk: it is there now.
    reached->get_future().wait();
    bool waited = false;
    setWaitTestHook([&](const std::filesystem::path& waiting) {
        if (waiting != other)
            return;
        waited = true;
        gate->openIt();
    });
    const auto unhook = std::shared_ptr<void>(nullptr, [](void*) { setWaitTestHook(nullptr); });
    bool ran = false;

    const bool finished = finishedWithin(other, [&ran] { ran = true; }, kUntilItAnswers);

    gate->openIt();
    EXPECT_TRUE(finished) << "refused on the disk of a held call";
    EXPECT_TRUE(waited) << "did not wait for the held call";
    EXPECT_TRUE(ran);
    EXPECT_TRUE(idleWithin(held, kUntilItAnswers));
}

// A call given up on before its thread reached its disk (a patience of
// nothing) is not refused by its own give-up as it walks its path there:
// it runs, and only the next call on that disk waits for it.
TEST(FileSystemDeadline, ACallGivenUpOnAtOnceIsNotHeldBackByItself)
{
    const test::HangGuard guard("a call given up on at once");
    const test::TempFolder folder;
    std::filesystem::create_directories(folder.path() / "deep" / "er");
    const std::filesystem::path file = folder.path() / "deep" / "er" / "take.wav";
    const auto ran = std::make_shared<std::atomic<bool>>(false);

    EXPECT_FALSE(finishedWithin(file, [ran] { *ran = true; }, 0ms));

    EXPECT_TRUE(idleWithin(file, kUntilItAnswers));
    EXPECT_TRUE(ran->load()) << "the call was refused on the disk of its own give-up";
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
