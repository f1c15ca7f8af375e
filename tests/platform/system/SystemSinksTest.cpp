// The beep and log sinks: capture, restore, and use from several threads.
#include "platform/system/Beep.h"
#include "platform/system/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace zorv::platform;

TEST(SystemSinks, BeepGoesToTheInstalledSinkAndIsCounted)
{
    // The count goes on across tests, so only the difference from here is compared.
    const auto before = beepCount();
    int heard = 0;
    {
        ScopedBeepSink sink([&] { ++heard; });
        beep();
        beep();
    }
    // The scope above has put the default sink back, so `heard` stays at 2 while the count reaches
    // 3.
    beep(); // the default sink again: silent, but counted
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(beepCount() - before, 3u);
}

TEST(SystemSinks, SettingASinkReturnsThePreviousOne)
{
    int first = 0, second = 0;
    EXPECT_FALSE(setBeepSink([&] { ++first; })); // the default is the empty sink
    // The sink handed back is still callable: calling `previous` raises `first` to 1, and the
    // `beep()` after it reaches only the new sink, so `second` is 1 too.
    BeepSink previous = setBeepSink([&] { ++second; });
    ASSERT_TRUE(previous);
    previous();
    beep();
    // The installed lambda refers to a local of this test, so it has to be taken out before the
    // test returns. The `beep()` that follows leaves both counters at 1.
    EXPECT_TRUE(setBeepSink({})); // back to the default
    beep();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    std::vector<std::string> lines;
    EXPECT_FALSE(setLogSink([&](std::string_view line) { lines.emplace_back(line); }));
    log("captured");
    EXPECT_TRUE(setLogSink({}));
    EXPECT_EQ(lines, (std::vector<std::string> {"captured"}));
}

TEST(SystemSinks, ScopedSinksNestAndRestore)
{
    std::vector<std::string> outer, inner;
    {
        ScopedLogSink a([&](std::string_view line) { outer.emplace_back(line); });
        log("one");
        {
            ScopedLogSink b([&](std::string_view line) { inner.emplace_back(line); });
            log("two");
        }
        // The end of the inner scope brings back the sink that was installed before `b`, not the
        // default, so this line lands in `outer`.
        log("three");
    }
    EXPECT_EQ(outer, (std::vector<std::string> {"one", "three"}));
    EXPECT_EQ(inner, (std::vector<std::string> {"two"}));
}

TEST(SystemSinks, DefaultLogWritesLinesToStandardError)
{
    testing::internal::CaptureStderr();
    log("first line");
    // A line that already ends in a newline gets no second one, while "first line" above has one
    // added.
    log("second line\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "first line\nsecond line\n");
}

TEST(SystemSinks, LoggingFromManyThreadsWhileTheSinkChanges)
{
    std::mutex mutex;
    std::vector<std::string> lines;
    // The sink is called on four threads, so it takes its own lock around the vector. It stays
    // installed for the whole test; what changes meanwhile is the beep sink.
    ScopedLogSink capture([&](std::string_view line) {
        std::lock_guard lock(mutex);
        lines.emplace_back(line);
    });
    std::atomic<bool> stop {false};
    std::thread swapper([&] {
        while (!stop) {
            ScopedBeepSink sink([] {});
        }
    });
    std::vector<std::thread> loggers;
    for (int t = 0; t < 4; ++t)
        loggers.emplace_back([t] {
            for (int i = 0; i < 500; ++i) {
                log("thread " + std::to_string(t));
                beep();
            }
        });
    // The loggers are joined before `stop` is set, so sinks are being swapped during all their
    // beeps. With all threads joined, `lines` can be read without the mutex: 4 threads times 500
    // lines make 2000.
    for (auto& thread : loggers)
        thread.join();
    stop = true;
    swapper.join();
    EXPECT_EQ(lines.size(), 2000u);
}
