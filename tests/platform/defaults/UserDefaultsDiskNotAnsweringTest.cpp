// The user defaults in a folder whose disk stopped answering (a FAT stick
// whose file system's process is stopped, as a stick or a network mount
// hangs): every call returns while the disk is still stopped, reads see the
// changes at once, and they land once the disk answers again.
#include "platform/defaults/DefaultsJson.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/files/FileSystemDeadline.h"
#include "platform/system/Log.h"
#include "support/FatStick.h"
#include "support/Gate.h"
#include "support/MainLoop.h"
#include "support/TempFolder.h"
#include "support/TestFiles.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace zorv::platform;
namespace fs = std::filesystem;
using zorv::test::readFile;

namespace {

using Array = DefaultsValue::Array;

struct LogCapture {
    std::vector<std::string> lines;
    ScopedLogSink sink {[this](std::string_view line) { lines.emplace_back(line); }};
};

// The value of key in the file, as another program reads it.
std::optional<DefaultsValue> onDisk(const fs::path& file, const std::string& key)
{
    const auto values = DefaultsJson::decode(readFile(file));
    if (!values)
        return std::nullopt;
    const auto found = values->find(key);
    return found == values->end() ? std::nullopt : std::optional<DefaultsValue>(found->second);
}

const Array kRecent {"/music/b.wav", "/music/a.wav"};

class UserDefaultsDiskNotAnswering : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (stick.whyNot())
            GTEST_SKIP() << *stick.whyNot();
        mine.emplace(file);
        mine->set("recent", kRecent);
        mine->set("time_unit", "seconds");
        // On a busy machine a write may outlive its patience and land later.
        ASSERT_TRUE(mine->flush());
        ASSERT_EQ(onDisk(file, "recent"), DefaultsValue(kRecent));
    }
    void TearDown() override
    {
        resume();
        // A write the stick held lands before the stick goes.
        if (mine) {
            EXPECT_TRUE(mine->flush());
        }
        mine.reset();
    }

    // Stops the stick; a call that waits on it for good is freed after
    // kResumeAfter, far beyond any patience, by resume().
    void stopAnswering()
    {
        ASSERT_TRUE(stick.stopAnswering(file.parent_path())) << "the stick still answers";
        resumer = std::thread([this] {
            std::unique_lock lock(mutex);
            if (!resumed.wait_for(lock, kResumeAfter, [this] { return done; }))
                stick.resume();
        });
    }
    void resume()
    {
        if (!resumer.joinable())
            return;
        {
            const std::lock_guard lock(mutex);
            done = true;
        }
        resumed.notify_all();
        resumer.join();
        stick.resume();
    }
    // What the settings were changed to while the stick was stopped: the
    // recent files cleared, a unit chosen.
    void change()
    {
        mine->change("recent", DefaultsChange::removeEach(kRecent));
        mine->set("time_unit", "samples");
    }
    void expectChanged(const std::function<std::optional<DefaultsValue>(const std::string&)>& value) const
    {
        EXPECT_EQ(value("recent"), DefaultsValue(Array {}));
        EXPECT_EQ(value("time_unit"), DefaultsValue("samples"));
    }

    static constexpr std::chrono::seconds kResumeAfter {20};
    zorv::test::TempFolder folder;
    zorv::test::FatStick stick {folder.path(), 4096};
    const fs::path file = stick.path() / "Zorv Vired" / "Zorv Audio Editor.json";
    std::optional<UserDefaults> mine;
    std::thread resumer;
    std::mutex mutex;
    std::condition_variable resumed;
    bool done = false;
};

} // namespace

// Clear Menu and another change while the stick is stopped: each returns
// while it still is (the disk's calls wait on a thread of their own), the
// store answers them at once, and they land once the disk answers: by the
// retry, or by quitting.
TEST_F(UserDefaultsDiskNotAnswering, ChangesReturnWhileTheDiskIsStoppedAndLandOnceItAnswers)
{
    struct Carrier {
        const char* what;
        std::function<bool(UserDefaults&)> carry;
    };
    const Carrier carriers[] = {
        {"the retry", [](UserDefaults&) { return true; }},
        {"quitting",
            [](UserDefaults& defaults) {
                defaults.synchronize();
                return true;
            }},
    };
    for (const Carrier& carrier : carriers) {
        SCOPED_TRACE(carrier.what);
        mine->set("recent", kRecent);
        mine->set("time_unit", "seconds");
        // Landed before the stick stops: a write still under way then would
        // take the change's place as the one the stopped disk holds.
        ASSERT_TRUE(mine->flush());
        done = false;
        LogCapture log;
        stopAnswering();

        change();
        EXPECT_EQ(mine->latest("recent"), DefaultsValue(Array {}));
        EXPECT_FALSE(stick.answeredSinceStopped()) << "a change waited for the stopped disk";
        expectChanged([&](const std::string& key) { return mine->object(key); });
        ASSERT_EQ(log.lines.size(), 1u) << "said once that the disk does not answer";
        EXPECT_NE(log.lines[0].find("does not answer"), std::string::npos) << log.lines[0];

        resume();
        carrier.carry(*mine);
        EXPECT_TRUE(zorv::test::runMainLoopUntil([&] { return onDisk(file, "time_unit") == DefaultsValue("samples"); }))
            << "the changes did not land once the disk answered";
        expectChanged([&](const std::string& key) { return onDisk(file, key); });
        expectChanged([&](const std::string& key) { return UserDefaults(file).object(key); });
    }
}

// Quitting while the stick is stopped returns and says the changes could
// not be kept; the write the stick held lands them once it answers, while
// the process still runs.
TEST_F(UserDefaultsDiskNotAnswering, QuittingWhileTheDiskIsStoppedReturnsAndAWriteItHeldLandsLater)
{
    LogCapture log;
    stopAnswering();
    change();
    mine->synchronize();
    EXPECT_FALSE(stick.answeredSinceStopped()) << "quitting waited for the stopped disk";
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[1].find("nor keep its changes"), std::string::npos) << log.lines[1];

    resume();
    EXPECT_TRUE(zorv::test::runMainLoopUntil([&] { return onDisk(file, "time_unit") == DefaultsValue("samples"); }))
        << "the held write did not land once the disk answered";
    expectChanged([&](const std::string& key) { return onDisk(file, key); });
}

using zorv::test::Gate;

// Quitting while a call on the settings' disk is held past its patience (a
// look at the file, a write): where the disk answers within quitting's wait,
// quitting waits for it, then writes the changes that waited.
TEST(UserDefaultsHeldCall, QuittingWaitsForAHeldCallThatAnswersAndThenWrites)
{
    const zorv::test::TempFolder folder;
    const fs::path file = folder.path() / "settings.json";
    UserDefaults mine(file);
    const auto gate = std::make_shared<Gate>();
    ASSERT_FALSE(finishedWithin(file, [gate] { gate->pass(); }, std::chrono::milliseconds(0)));
    LogCapture log;
    mine.set("time_unit", "samples");
    ASSERT_EQ(onDisk(file, "time_unit"), std::nullopt) << "written beside a held call";

    // The disk answers once quitting is seen waiting for the held call.
    bool waitedFor = false;
    setWaitTestHook([&](const fs::path& waited) {
        if (waited != file)
            return;
        waitedFor = true;
        gate->openIt();
    });
    const auto unhook = qScopeGuard([] { setWaitTestHook(nullptr); });
    mine.synchronize();
    EXPECT_TRUE(waitedFor) << "quitting did not wait for the held call";
    EXPECT_EQ(onDisk(file, "time_unit"), DefaultsValue("samples")) << "quitting did not write once the disk answered";
    mine.waitUntilIdle();
}

// A change made while a call on the settings' disk is held past its
// patience (a look at the file, say) waits in memory; once the disk
// answers it lands with nothing more asked, by the retry, or at once by
// flush(), which tools and tests call to find it in the file.
TEST(UserDefaultsHeldCall, AChangeMadeBesideAHeldCallLandsOnceTheDiskAnswers)
{
    struct Carrier {
        const char* what;
        std::function<bool(UserDefaults&, const fs::path&)> landed;
    };
    const auto written = [](const fs::path& file) { return onDisk(file, "time_unit") == DefaultsValue("samples"); };
    const Carrier carriers[] = {
        {"the retry",
            [&](UserDefaults&, const fs::path& file) {
                return zorv::test::runMainLoopUntil([&] { return written(file); });
            }},
        // Without the event loop, where the retry never runs.
        {"flush", [&](UserDefaults& defaults, const fs::path& file) { return defaults.flush() && written(file); }},
    };
    for (const Carrier& carrier : carriers) {
        SCOPED_TRACE(carrier.what);
        const zorv::test::TempFolder folder;
        const fs::path file = folder.path() / "settings.json";
        UserDefaults mine(file);
        const auto gate = std::make_shared<Gate>();
        ASSERT_FALSE(finishedWithin(file, [gate] { gate->pass(); }, std::chrono::milliseconds(0)));
        mine.set("time_unit", "samples");
        ASSERT_EQ(onDisk(file, "time_unit"), std::nullopt) << "written beside a held call";

        gate->openIt();
        EXPECT_TRUE(carrier.landed(mine, file)) << "the change did not land once the disk answered";
        mine.waitUntilIdle();
    }
}
