// The user defaults shared with other writers of the same file: each write
// merges per key, so nobody's changes are undone, and a settings path that
// is not a regular file never blocks or breaks the store.
#include "platform/defaults/DefaultsClock.h"
#include "platform/defaults/DefaultsJournal.h"
#include "platform/defaults/DefaultsJson.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/system/Log.h"
#include "support/HeldLock.h"
#include "support/KilledWriter.h"
#include "support/TempFolder.h"
#include "support/MainLoop.h"
#include "support/SharedFolders.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <functional>
#include <future>
#include <ostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zorv::platform {

// Failure messages show a value as the file would hold it.
static void PrintTo(const DefaultsValue& value, std::ostream* out)
{
    *out << DefaultsJson::encode({{"value", value}});
}

} // namespace zorv::platform

using namespace zorv::platform;
namespace fs = std::filesystem;
using zorv::test::namesIn;
using zorv::test::namesStartingWith;
using zorv::test::readFile;
using zorv::test::writeFile;

namespace {

// Long enough for any machine; it only turns a child that blocks for good
// into a failure instead of a test run that never ends.
constexpr unsigned kChildDeadlineSeconds = 60;

// Starts work in a child process, which ends with status 0 when work
// returns true. A child still running at the deadline is ended by SIGALRM.
pid_t startChild(const std::function<bool()>& work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(kChildDeadlineSeconds);
        bool done = false;
        try {
            done = work();
        } catch (...) {
        }
        ::_exit(done ? 0 : 1);
    }
    return pid;
}

// How a child ended, in words: "exited 0" when it did its work.
std::string waitForChild(pid_t pid)
{
    if (pid < 0)
        return "not started";
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return std::string("not waited for: ") + std::strerror(errno);
    if (WIFEXITED(status))
        return "exited " + std::to_string(WEXITSTATUS(status));
    return std::string("ended by ") + ::strsignal(WTERMSIG(status));
}

// Children wait at the gate until the parent opens it, so they start
// together.
class StartGate {
public:
    StartGate() { valid_ = ::pipe(fds_) == 0; }
    ~StartGate()
    {
        open();
        if (valid_)
            ::close(fds_[0]);
    }
    StartGate(const StartGate&) = delete;
    StartGate& operator=(const StartGate&) = delete;

    bool valid() const { return valid_; }
    // In a child: returns once the parent has opened the gate.
    void wait()
    {
        ::close(fds_[1]);
        char byte;
        while (::read(fds_[0], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    void open()
    {
        if (valid_ && fds_[1] >= 0)
            ::close(fds_[1]);
        fds_[1] = -1;
    }

private:
    int fds_[2] = {-1, -1};
    bool valid_ = false;
};

// Collects the log lines written while it lives (in a child too, which
// keeps a child's lines out of the test output).
struct LogCapture {
    std::vector<std::string> lines;
    ScopedLogSink sink {[this](std::string_view line) { lines.emplace_back(line); }};
};

class UserDefaultsMerge : public ::testing::Test {
protected:
    const fs::path& folder() const { return dir.path(); }
    fs::path file() const { return folder() / "Zorv Audio Editor.json"; }

    zorv::test::TempFolder dir;
};

const DefaultsValue::Array kRecent {"/music/take.wav"};

// The ways another writer changes the file while a store has it open.
struct OtherWriter {
    const char* what;
    std::function<void(const fs::path&)> setTimeUnitToSamples;
};

const OtherWriter kOtherWriters[] = {
    {"a second store in this process",
        [](const fs::path& file) {
            UserDefaults other(file);
            other.set("time_unit", "samples");
            EXPECT_TRUE(other.flush());
        }},
    {"a store in another process",
        [](const fs::path& file) {
            const pid_t child = startChild([&] {
                UserDefaults other(file);
                other.set("time_unit", "samples");
                return other.flush();
            });
            EXPECT_EQ(waitForChild(child), "exited 0");
        }},
    {"another program writing the file in place",
        [](const fs::path& file) {
            const pid_t child = startChild([&] {
                writeFile(file, "{\"time_unit\": \"samples\", \"follow_playhead\": true}");
                return true;
            });
            EXPECT_EQ(waitForChild(child), "exited 0");
        }},
};

} // namespace

TEST_F(UserDefaultsMerge, AnotherWritersChangeSurvivesThisStoresWrite)
{
    for (const auto& other : kOtherWriters) {
        SCOPED_TRACE(other.what);
        writeFile(file(), "{\"time_unit\": \"seconds\", \"follow_playhead\": true}");
        UserDefaults mine(file());
        ASSERT_EQ(mine.string("time_unit"), "seconds");

        other.setTimeUnitToSamples(file());
        mine.set("recent_documents", kRecent);
        ASSERT_TRUE(mine.flush());

        const UserDefaults onDisk(file());
        EXPECT_EQ(onDisk.string("time_unit"), "samples");
        EXPECT_EQ(onDisk.array("recent_documents"), kRecent);
        EXPECT_TRUE(onDisk.boolean("follow_playhead"));
        // And this store now reads what the file holds.
        EXPECT_EQ(mine.string("time_unit"), "samples");
        EXPECT_EQ(mine.array("recent_documents"), kRecent);
    }
}

TEST_F(UserDefaultsMerge, AChangeOnceWrittenIsNotWrittenAgainOverAnotherWritersNewerValue)
{
    for (const auto& other : kOtherWriters) {
        SCOPED_TRACE(other.what);
        writeFile(file(), "{\"follow_playhead\": true}");
        UserDefaults mine(file());
        mine.set("time_unit", "seconds");
        ASSERT_TRUE(mine.flush());

        other.setTimeUnitToSamples(file());
        mine.set("recent_documents", kRecent);
        ASSERT_TRUE(mine.flush());

        const UserDefaults onDisk(file());
        EXPECT_EQ(onDisk.string("time_unit"), "samples");
        EXPECT_EQ(onDisk.array("recent_documents"), kRecent);
        EXPECT_EQ(mine.string("time_unit"), "samples");
    }
}

TEST_F(UserDefaultsMerge, ThisStoresChangesWinOnlyForTheKeysItChanged)
{
    writeFile(file(), "{\"gone\": 1, \"both\": \"old\", \"theirs\": \"old\", \"removed by them\": 1}");
    UserDefaults mine(file());
    {
        UserDefaults other(file());
        other.set("both", "theirs");
        other.set("theirs", "new");
        other.set("added by them", 1);
        other.remove("removed by them");
        other.set("added by them, removed by me", 1);
        ASSERT_TRUE(other.flush());
    }
    mine.remove("gone");
    mine.remove("added by them, removed by me"); // a key this store never read
    mine.set("both", "mine");
    ASSERT_TRUE(mine.flush());

    const std::pair<const char*, std::optional<DefaultsValue>> expected[] = {
        {"gone", std::nullopt},
        {"both", "mine"},
        {"theirs", "new"},
        {"removed by them", std::nullopt},
        {"added by them", 1},
        {"added by them, removed by me", std::nullopt},
    };
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key);
        EXPECT_EQ(UserDefaults(file()).object(key), value);
        EXPECT_EQ(mine.object(key), value);
    }
}

TEST_F(UserDefaultsMerge, WritersInTwoProcessesAtOnceLoseNoKey)
{
    constexpr int kKeysEach = 100;
    writeFile(file(), "{\"before\": true}");
    LogCapture log;
    StartGate gate;
    ASSERT_TRUE(gate.valid());
    const auto writer = [&](const std::string& prefix) {
        return startChild([&, prefix] {
            gate.wait();
            UserDefaults defaults(file());
            for (int i = 0; i < kKeysEach; ++i)
                defaults.set(prefix + std::to_string(i), i);
            // As the editor does when it quits: a change whose write found
            // the lock held (on a busy machine the other writer may hold it
            // past the patience) is written now or kept for the next writer.
            defaults.synchronize();
            // And, as the process would go on, a write held past the
            // patience lands.
            return defaults.flush();
        });
    };
    const pid_t first = writer("first ");
    const pid_t second = writer("second ");
    gate.open();
    EXPECT_EQ(waitForChild(first), "exited 0");
    EXPECT_EQ(waitForChild(second), "exited 0");

    // The next editor holds every key, and once it writes, so does the file.
    UserDefaults next(file());
    const auto missingFrom = [](const DefaultsValue::Dictionary& values) {
        int missing = 0;
        for (const char* prefix : {"first ", "second "})
            for (int i = 0; i < kKeysEach; ++i)
                if (const auto found = values.find(prefix + std::to_string(i));
                    found == values.end() || found->second != DefaultsValue(i))
                    ++missing;
        return missing;
    };
    DefaultsValue::Dictionary held;
    for (const char* prefix : {"first ", "second "})
        for (int i = 0; i < kKeysEach; ++i)
            if (auto value = next.object(prefix + std::to_string(i)))
                held.emplace(prefix + std::to_string(i), std::move(*value));
    EXPECT_EQ(missingFrom(held), 0);
    EXPECT_TRUE(next.boolean("before"));
    next.set("next", true);
    ASSERT_TRUE(next.flush());
    const auto onDisk = DefaultsJson::decode(readFile(file()));
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(missingFrom(*onDisk), 0);
    EXPECT_EQ(namesStartingWith(folder(), file().filename().string() + ".pending-"), std::vector<std::string> {});
}

TEST_F(UserDefaultsMerge, AChangeWhoseWriteFailedGoesWithTheNextWrite)
{
    // A file where the settings folder should be, so no write can succeed,
    // not even as root.
    const fs::path settingsFolder = folder() / "Zorv Vired";
    writeFile(settingsFolder, "in the way");
    const fs::path path = settingsFolder / "settings.json";
    LogCapture log;
    UserDefaults mine(path);
    mine.set("time_unit", "samples");
    mine.remove("theme");
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(mine.string("time_unit"), "samples");

    fs::remove(settingsFolder);
    fs::create_directory(settingsFolder);
    writeFile(path, "{\"theme\": \"dark\", \"follow_playhead\": true}");
    mine.set("recent_documents", kRecent);
    ASSERT_TRUE(mine.flush());

    const UserDefaults onDisk(path);
    EXPECT_EQ(onDisk.string("time_unit"), "samples");
    EXPECT_EQ(onDisk.object("theme"), std::nullopt);
    EXPECT_EQ(onDisk.array("recent_documents"), kRecent);
    EXPECT_TRUE(onDisk.boolean("follow_playhead"));
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(UserDefaultsMerge, ADamagedFileFoundWhenWritingIsSetAsideAndTheStoreKeepsItsSettings)
{
    writeFile(file(), "{\"kept\": 1}");
    UserDefaults mine(file());
    writeFile(file(), "{\"half written");
    LogCapture log;
    mine.set("added", 2);
    ASSERT_TRUE(mine.flush());

    const auto aside = namesStartingWith(folder(), file().filename().string() + ".corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(folder() / aside[0]), "{\"half written");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(aside[0]), std::string::npos) << log.lines[0];
    const UserDefaults onDisk(file());
    EXPECT_EQ(onDisk.integer("kept"), 1);
    EXPECT_EQ(onDisk.integer("added"), 2);
}

namespace {

using Array = DefaultsValue::Array;

// Adds the item at the end of the list (an absent value is an empty list).
UserDefaults::Change appending(std::string item)
{
    return [item](std::optional<DefaultsValue> current) {
        Array items;
        if (const Array* held = current ? current->get<Array>() : nullptr)
            items = *held;
        items.emplace_back(item);
        return std::optional<DefaultsValue>(std::move(items));
    };
}

} // namespace

TEST_F(UserDefaultsMerge, AnUpdateAppliesToTheValueTheFileHoldsWhenItIsWritten)
{
    writeFile(file(), "{\"list\": [\"first\"]}");
    UserDefaults mine(file());
    UserDefaults theirs(file());

    theirs.update("list", appending("theirs"));
    ASSERT_TRUE(theirs.flush());
    mine.update("list", appending("mine"));
    ASSERT_TRUE(mine.flush());
    EXPECT_EQ(UserDefaults(file()).array("list"), (Array {"first", "theirs", "mine"}));
    EXPECT_EQ(mine.array("list"), (Array {"first", "theirs", "mine"})) << "this store takes what it wrote";

    // A list the other emptied or removed stays so but for this store's
    // entry, added after the other's change.
    theirs.set("list", Array {});
    ASSERT_TRUE(theirs.flush());
    mine.update("list", appending("again"));
    ASSERT_TRUE(mine.flush());
    EXPECT_EQ(UserDefaults(file()).array("list"), (Array {"again"}));
    theirs.remove("list");
    ASSERT_TRUE(theirs.flush());
    mine.update("list", appending("once more"));
    ASSERT_TRUE(mine.flush());
    EXPECT_EQ(UserDefaults(file()).array("list"), (Array {"once more"}));
}

namespace {

// An editor stopped in the middle of writing these settings, which holds
// their lock until it is killed.
struct StoppedWriter {
    explicit StoppedWriter(const fs::path& file)
        : writer([&] {
            zorv::test::KilledWriter::stopAtFileSize(64);
            UserDefaults writer(file);
            writer.set("stopped", std::string(4096, 'x'));
            // The write stopped: waited for until the writer is killed, so the
            // lock stays held.
            writer.flush();
        })
    {
    }
    zorv::test::KilledWriter writer;
};

// Work done while another holds the lock waits for it once, a second; work
// still running long past that waits without end.
constexpr std::chrono::seconds kHeldLockDeadline {20};

// Runs work on another thread; true when it returned while the writer was
// stopped. Otherwise the writer is killed, so that the work can end.
bool returnsWhileStopped(StoppedWriter& stopped, std::function<void()> work)
{
    auto done = std::async(std::launch::async, std::move(work));
    if (done.wait_for(kHeldLockDeadline) == std::future_status::ready)
        return true;
    stopped.writer.kill();
    return false;
}

} // namespace

TEST_F(UserDefaultsMerge, WhileAnotherHoldsTheLockChangesStayPendingAndLandOnTheFilesValueLater)
{
    struct Carrier {
        const char* what;
        std::function<void(UserDefaults&)> carry;
    };
    const Carrier carriers[] = {
        {"the next write", [](UserDefaults& defaults) { defaults.set("unrelated", 1); }},
        {"quitting", [](UserDefaults& defaults) { defaults.synchronize(); }},
    };
    for (const Carrier& carrier : carriers) {
        SCOPED_TRACE(carrier.what);
        zorv::test::ChildCalls::part([&] {
            const std::string before = "{\"list\": [\"first\"], \"time_unit\": \"seconds\"}";
            writeFile(file(), before);
            UserDefaults mine(file());
            LogCapture log;
            {
                StoppedWriter stopped(file());
                ASSERT_TRUE(stopped.writer.stopped());
                ASSERT_TRUE(returnsWhileStopped(stopped, [&] {
                    mine.update("list", appending("mine"));
                    mine.set("time_unit", "samples");
                    mine.set("follow_playhead", true);
                    mine.remove("follow_playhead");
                })) << "a write waited for the lock without end";
                EXPECT_EQ(readFile(file()), before);
                // Waited for and said once, however many writes find it held.
                EXPECT_EQ(mine.lockWaits(), 1u) << "the writes after the first waited for the lock again";
                EXPECT_EQ(log.lines.size(), 1u);
                EXPECT_EQ(mine.array("list"), (Array {"first", "mine"}));
                EXPECT_EQ(mine.string("time_unit"), "samples");
            }
            {
                UserDefaults theirs(file());
                theirs.update("list", appending("theirs"));
                ASSERT_TRUE(theirs.flush());
            }

            carrier.carry(mine);
            // The carrier's write, however long it took.
            mine.waitUntilIdle();
            const UserDefaults onDisk(file());
            EXPECT_EQ(onDisk.array("list"), (Array {"first", "theirs", "mine"}));
            EXPECT_EQ(onDisk.string("time_unit"), "samples");
            EXPECT_EQ(mine.array("list"), (Array {"first", "theirs", "mine"}));
            EXPECT_EQ(log.lines.size(), 1u);
        });
    }
}

TEST_F(UserDefaultsMerge, ADamagedFileFoundWhileAnotherHoldsTheLockIsLeftForTheFirstWrite)
{
    std::optional<UserDefaults> mine;
    {
        StoppedWriter stopped(file());
        ASSERT_TRUE(stopped.writer.stopped());
        writeFile(file(), "{\"half written");
        LogCapture log;
        ASSERT_TRUE(returnsWhileStopped(stopped, [&] { mine.emplace(file()); })) << "loading waited for the lock without end";
        EXPECT_EQ(readFile(file()), "{\"half written");
        EXPECT_EQ(mine->object("stopped"), std::nullopt);
        EXPECT_EQ(log.lines.size(), 1u);
    }
    mine->set("added", 1);
    ASSERT_TRUE(mine->flush());

    const auto aside = namesStartingWith(folder(), file().filename().string() + ".corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(folder() / aside[0]), "{\"half written");
    EXPECT_EQ(UserDefaults(file()).integer("added"), 1);
}

namespace {

// Things other than a regular file at the settings path, each made by
// make(path) and then of type kind there.
struct NotAFile {
    const char* what;
    std::function<bool(const fs::path&)> make;
    fs::file_type kind;
};

bool makeSocket(const fs::path& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.string().size() >= sizeof address.sun_path)
        return false;
    std::strcpy(address.sun_path, path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

const NotAFile kNotFiles[] = {
    {"named pipe", [](const fs::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }, fs::file_type::fifo},
    {"link to a device",
        [](const fs::path& path) {
            std::error_code error;
            fs::create_symlink("/dev/null", path, error);
            return !error;
        },
        fs::file_type::symlink},
    {"socket", makeSocket, fs::file_type::socket},
    {"folder", [](const fs::path& path) { return fs::create_directory(path); }, fs::file_type::directory},
};

} // namespace

TEST_F(UserDefaultsMerge, APathThatIsNoRegularFileIsNeverReadAndIsSetAside)
{
    for (const auto& notAFile : kNotFiles) {
        SCOPED_TRACE(notAFile.what);
        QTemporaryDir caseDir;
        ASSERT_TRUE(caseDir.isValid());
        const fs::path caseFolder = caseDir.path().toStdString();
        const fs::path path = caseFolder / "settings.json";
        ASSERT_TRUE(notAFile.make(path));

        // In a child process, so a store that blocks ends at the deadline
        // instead of hanging the tests.
        LogCapture log;
        const pid_t child = startChild([&] {
            UserDefaults defaults(path);
            if (defaults.object("a"))
                return false;
            defaults.set("a", 1);
            return defaults.flush();
        });
        ASSERT_EQ(waitForChild(child), "exited 0");

        // Like a damaged file: kept under another name, untouched, and a
        // regular file with the new settings in its place.
        const auto aside = namesStartingWith(caseFolder, "settings.json.corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fs::symlink_status(caseFolder / aside[0]).type(), notAFile.kind);
        EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::regular);
        EXPECT_EQ(UserDefaults(path).integer("a"), 1);
        EXPECT_EQ(namesIn(caseFolder), (std::vector<std::string> {"settings.json", aside[0], "settings.json.lock"}));
    }
}

namespace {

std::vector<std::string> journalsIn(const fs::path& folder, const fs::path& settings)
{
    return namesStartingWith(folder, settings.filename().string() + ".pending-");
}

} // namespace

TEST_F(UserDefaultsMerge, ChangesQuittingCouldNotWriteAreKeptForTheNextEditorAndItsFirstWrite)
{
    const std::string before = "{\"list\": [\"first\"], \"time_unit\": \"seconds\", \"gone\": 1}";
    writeFile(file(), before);
    UserDefaults mine(file());
    LogCapture log;
    zorv::test::HeldLock lock(file());
    ASSERT_TRUE(lock.held());
    auto quitting = std::async(std::launch::async, [&] {
        mine.change("list", DefaultsChange::putFirst("mine", 10));
        mine.set("time_unit", "samples");
        mine.remove("gone");
        mine.update("counted", appending("in code"));
        mine.synchronize();
    });
    ASSERT_EQ(quitting.wait_for(kHeldLockDeadline), std::future_status::ready) << "quitting waited without end";
    EXPECT_EQ(readFile(file()), before);
    const auto journals = journalsIn(folder(), file());
    ASSERT_EQ(journals.size(), 1u);
    // Said as it is: the lock was held, and where the changes went.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[1].find((folder() / journals[0]).string()), std::string::npos) << log.lines[1];

    // The next editor, started while the lock is still held, holds them.
    const auto expectMine = [](const UserDefaults& defaults, const Array& list) {
        EXPECT_EQ(defaults.array("list"), list);
        EXPECT_EQ(defaults.string("time_unit"), "samples");
        EXPECT_EQ(defaults.object("gone"), std::nullopt);
        EXPECT_EQ(defaults.array("counted"), (Array {"in code"}));
    };
    expectMine(UserDefaults(file()), Array {"mine", "first"});

    // Its first write once the lock is free lands them, under its own later
    // change, and the journal goes.
    lock.release();
    UserDefaults next(file());
    next.change("list", DefaultsChange::putFirst("theirs", 10));
    next.waitUntilIdle();
    const auto onDisk = DefaultsJson::decode(readFile(file()));
    ASSERT_TRUE(onDisk);
    UserDefaults reread(file());
    expectMine(reread, Array {"theirs", "mine", "first"});
    EXPECT_EQ(onDisk->at("list"), DefaultsValue(Array {"theirs", "mine", "first"}));
    EXPECT_EQ(journalsIn(folder(), file()), std::vector<std::string> {});
}

TEST_F(UserDefaultsMerge, AJournalThatIsNotExactlyOneIsSetAsideAndTheSettingsStay)
{
    const std::string nested = std::string(1100, '[') + std::string(1100, ']');
    const std::pair<const char*, std::string> cases[] = {
        {"not JSON", "{\"changes\": [{\"key\": "},
        {"empty", ""},
        {"a list at the top", "[]"},
        {"changes that are no list", "{\"changes\": 5}"},
        {"another member beside the changes", "{\"changes\": [], \"run\": \"rm -rf ~\"}"},
        {"a change of an unknown kind", "{\"changes\": [{\"key\": \"x\", \"change\": \"format\", \"value\": 1}]}"},
        {"a key that is no text", "{\"changes\": [{\"key\": 5, \"change\": \"set\", \"value\": 1}]}"},
        {"a set without a value", "{\"changes\": [{\"key\": \"x\", \"change\": \"set\", \"time\": 1}]}"},
        {"a change without a time", "{\"changes\": [{\"key\": \"x\", \"change\": \"set\", \"value\": 1}]}"},
        {"a time of 0", "{\"changes\": [{\"key\": \"x\", \"change\": \"set\", \"value\": 1, \"time\": 0}]}"},
        {"a limit below one",
            "{\"changes\": [{\"key\": \"x\", \"change\": \"put first\", \"value\": 1, \"limit\": 0, \"time\": 1}]}"},
        {"a huge limit as a double",
            "{\"changes\": [{\"key\": \"x\", \"change\": \"put first\", \"value\": 1, \"limit\": 1e300, \"time\": 1}]}"},
        {"entries to remove that are no list",
            "{\"changes\": [{\"key\": \"x\", \"change\": \"remove each\", \"value\": \"all\", \"time\": 1}]}"},
        {"nested too deeply",
            "{\"changes\": [{\"key\": \"x\", \"change\": \"set\", \"value\": " + nested + ", \"time\": 1}]}"},
    };
    const std::string journalPrefix = file().filename().string() + ".pending-";
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        for (const auto& name : namesIn(folder()))
            fs::remove_all(folder() / name);
        writeFile(file(), "{\"kept\": 1}");
        // A good journal beside it still applies.
        const std::string good = journalPrefix + "00000000000000000001-1-1";
        writeFile(folder() / good,
            "{\"changes\": [{\"key\": \"good\", \"change\": \"set\", \"value\": 2, \"time\": 1}]}");
        const std::string bad = journalPrefix + "00000000000000000002-1-1";
        writeFile(folder() / bad, text);
        LogCapture log;
        UserDefaults mine(file());
        EXPECT_EQ(mine.integer("good"), 2);
        EXPECT_EQ(mine.object("x"), std::nullopt);
        mine.set("added", 3);
        ASSERT_TRUE(mine.flush());

        auto onDisk = DefaultsJson::decode(readFile(file()));
        ASSERT_TRUE(onDisk);
        onDisk->erase("$change times"); // when each was changed, beside the values
        EXPECT_EQ(*onDisk, (DefaultsValue::Dictionary {{"kept", 1}, {"good", 2}, {"added", 3}}));
        EXPECT_FALSE(fs::exists(folder() / good)) << "a journal applied stays";
        EXPECT_FALSE(fs::exists(folder() / bad));
        const auto aside = namesStartingWith(folder(), bad + ".corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(folder() / aside[0]), text);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(aside[0]), std::string::npos) << log.lines[0];
    }
}

namespace {

// An editor that quits while the lock is held: its changes go to a journal.
void quitWithLockHeld(const fs::path& file, const std::function<void(UserDefaults&)>& change)
{
    UserDefaults quitting(file);
    change(quitting);
    quitting.synchronize();
    // A journal its disk held past the patience lands before the editor's
    // process would end.
    quitting.waitUntilIdle();
}

} // namespace

TEST_F(UserDefaultsMerge, ChangesLandInTheOrderTheyWereMadeWhereverTheyWaited)
{
    // Editor 2 ticks a setting on and off while the lock is held; editor 1
    // then ticks it on and quits, journalled. The last change made is on.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> beforeEditor2Writes;
    };
    const Case cases[] = {
        {"editor 2 applies the journal", [](const fs::path&) {}},
        {"another editor applied the journal first",
            [](const fs::path& file) {
                UserDefaults other(file);
                other.set("x", 1);
                EXPECT_TRUE(other.flush());
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(file(), "{\"follow_playhead\": false}");
        LogCapture log;
        UserDefaults editor2(file());
        {
            zorv::test::HeldLock lock(file());
            ASSERT_TRUE(lock.held());
            editor2.set("follow_playhead", true);
            editor2.set("follow_playhead", false);
            quitWithLockHeld(file(), [](UserDefaults& editor1) { editor1.set("follow_playhead", true); });
            ASSERT_EQ(journalsIn(folder(), file()).size(), 1u);
        }
        c.beforeEditor2Writes(file());
        editor2.set("unrelated", 1);
        ASSERT_TRUE(editor2.flush());

        EXPECT_TRUE(UserDefaults(file()).boolean("follow_playhead"));
        EXPECT_TRUE(editor2.boolean("follow_playhead"));
        EXPECT_EQ(journalsIn(folder(), file()), std::vector<std::string> {});
    }
}

// Another editor's clock may run ahead of this one's: a change made here
// after the store saw its time, in the file or in a journal, is still the
// newer one.
TEST_F(UserDefaultsMerge, AChangeIsNewerThanEveryTimeTheStoreSawHoweverFarAheadTheClockThatMadeIt)
{
    const std::string journal = file().filename().string() + ".pending-00000000000000000001-1-1";
    struct Case {
        const char* what;
        // Leaves "theme" set to "dark" at the time given, before the store
        // starts or once it has.
        std::function<void(const std::string& time)> beforeStart;
        std::function<void(UserDefaults&, const std::string& time)> afterStart;
    };
    const auto journalText = [](const std::string& time) {
        return "{\"changes\": [{\"key\": \"theme\", \"change\": \"set\", \"value\": \"dark\", \"time\": " + time
            + "}]}";
    };
    const Case cases[] = {
        {"the file's",
            [&](const std::string& time) {
                writeFile(file(), "{\"theme\": \"dark\", \"$change times\": {\"theme\": " + time + "}}");
            },
            [](UserDefaults&, const std::string&) {}},
        {"a journal's read at start",
            [&](const std::string& time) {
                writeFile(file(), "{\"theme\": \"light\"}");
                writeFile(folder() / journal, journalText(time));
            },
            [](UserDefaults&, const std::string&) {}},
        {"a journal's read for the latest value",
            [&](const std::string&) { writeFile(file(), "{\"theme\": \"light\"}"); },
            [&](UserDefaults& mine, const std::string& time) {
                writeFile(folder() / journal, journalText(time));
                EXPECT_EQ(mine.latest("theme"), DefaultsValue("dark"));
            }},
    };
    int hours = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& name : namesIn(folder()))
            fs::remove_all(folder() / name);
        // Further ahead each time: the clock is the process's, and has seen
        // the times before.
        const std::string time = std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(
            (std::chrono::system_clock::now() + std::chrono::hours(++hours)).time_since_epoch())
                                                    .count());
        c.beforeStart(time);
        UserDefaults mine(file());
        c.afterStart(mine, time);
        mine.set("theme", "blue");
        ASSERT_TRUE(mine.flush());

        EXPECT_EQ(mine.string("theme"), std::string("blue"));
        EXPECT_EQ(UserDefaults(file()).string("theme"), std::string("blue"));
    }
}

// A time ahead of this machine's clock, left in the file or a journal by a
// clock that once ran ahead, on a key neither editor changes: of two
// editors' changes of another key, the one made later by the clock still
// wins, whichever made more changes.
TEST_F(UserDefaultsMerge, TheLaterChangeWinsBesideATimeAheadOfTheClock)
{
    const std::string journal = file().filename().string() + ".pending-00000000000000000001-1-1";
    struct Case {
        const char* what;
        bool inJournal;
        // Where the first editor runs: in a process of its own, or beside
        // the second in this one.
        bool ownProcess;
    };
    const Case cases[] = {
        {"in the file, two processes", false, true},
        {"in a journal, two processes", true, true},
        {"in the file, two stores of one process", false, false},
        {"in a journal, two stores of one process", true, false},
    };
    // 2100-01-01; one this process has not seen yet in each case.
    std::int64_t ahead = 4102444800000000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& name : namesIn(folder()))
            fs::remove_all(folder() / name);
        const std::string time = std::to_string(++ahead);
        if (c.inJournal) {
            writeFile(file(), "{\"time_unit\": \"samples\"}");
            writeFile(folder() / journal,
                "{\"changes\": [{\"key\": \"time_unit\", \"change\": \"set\", \"value\": \"seconds\", "
                "\"time\": " + time + "}]}");
        } else {
            writeFile(file(), "{\"time_unit\": \"seconds\", \"$change times\": {\"time_unit\": " + time + "}}");
        }
        const auto firstEditor = [&] {
            UserDefaults first(file());
            for (const char* keys : {"Ctrl+Shift+K", "M", "N"})
                first.set("revert", keys);
            EXPECT_TRUE(first.flush());
        };
        // Both editors start before either changes anything; the first then
        // changes the key three times, the second once, a moment later.
        StartGate gate;
        ASSERT_TRUE(gate.valid());
        const pid_t child = c.ownProcess ? startChild([&] {
            gate.wait();
            firstEditor();
            return true;
        })
                                         : -1;
        UserDefaults second(file());
        gate.open();
        if (c.ownProcess)
            EXPECT_EQ(waitForChild(child), "exited 0");
        else
            firstEditor();
        second.set("revert", "Ctrl+Shift+P");
        ASSERT_TRUE(second.flush());

        EXPECT_EQ(second.string("revert"), "Ctrl+Shift+P");
        const UserDefaults onDisk(file());
        EXPECT_EQ(onDisk.string("revert"), "Ctrl+Shift+P");
        EXPECT_EQ(onDisk.string("time_unit"), "seconds");
    }
}

// A time ahead of this machine's clock, left by a clock that once ran ahead,
// where an editor changes the key and quits while another program holds the
// lock. The next editor, in another process, starts once the lock is free,
// later than that change: the change still counts as the newer, in what the
// next editor holds and in the file its first write leaves.
TEST_F(UserDefaultsMerge, AJournalledChangeIsNewerThanATimeAheadOfTheClockForAnEditorStartedLater)
{
    const std::string olderJournal = file().filename().string() + ".pending-00000000000000000001-1-1";
    struct Case {
        const char* what;
        // The file, and a journal when not empty, before the first editor
        // starts; "TIME" stands for the time ahead of the clock.
        std::string fileText;
        std::string journalText;
        // The first editor's change, and what the key holds after it.
        const char* key;
        std::function<void(UserDefaults&)> change;
        DefaultsValue expected;
    };
    const Case cases[] = {
        {"the key's time in the file",
            "{\"revert\": \"Ctrl+R\", \"$change times\": {\"revert\": TIME}}", "", "revert",
            [](UserDefaults& first) { first.set("revert", "Ctrl+Shift+R"); }, "Ctrl+Shift+R"},
        {"an entry's time in the file",
            "{\"recent\": [\"/b.wav\", \"/a.wav\"], "
            "\"$change times\": {\"recent\": {\"time\": TIME, \"entries\": [[\"/a.wav\", TIME]]}}}",
            "", "recent", [](UserDefaults& first) { first.change("recent", DefaultsChange::putFirst("/a.wav", 10)); },
            Array {"/a.wav", "/b.wav"}},
        {"a journal's, read by both editors", "{\"revert\": \"Ctrl+R\"}",
            "{\"changes\": [{\"key\": \"revert\", \"change\": \"set\", \"value\": \"Ctrl+Alt+R\", \"time\": TIME}]}",
            "revert", [](UserDefaults& first) { first.set("revert", "Ctrl+Shift+R"); }, "Ctrl+Shift+R"},
    };
    // 2200-01-01; one this process has not seen yet in each case.
    std::int64_t ahead = 7258118400000000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& name : namesIn(folder()))
            fs::remove_all(folder() / name);
        const auto withTime = [time = std::to_string(++ahead)](std::string text) {
            for (std::size_t at = text.find("TIME"); at != std::string::npos; at = text.find("TIME", at))
                text.replace(at, 4, time);
            return text;
        };
        writeFile(file(), withTime(c.fileText));
        if (!c.journalText.empty())
            writeFile(folder() / olderJournal, withTime(c.journalText));
        const std::size_t journalsBefore = journalsIn(folder(), file()).size();
        LogCapture log;
        {
            zorv::test::HeldLock lock(file());
            ASSERT_TRUE(lock.held());
            const pid_t first = startChild([&] {
                quitWithLockHeld(file(), c.change);
                return true;
            });
            ASSERT_EQ(waitForChild(first), "exited 0");
            ASSERT_EQ(journalsIn(folder(), file()).size(), journalsBefore + 1) << "the change is journalled";
        }

        UserDefaults next(file());
        EXPECT_EQ(next.object(c.key), c.expected) << "the journal is applied at start";
        next.set("unrelated", 1);
        next.waitUntilIdle();

        EXPECT_EQ(next.object(c.key), c.expected);
        EXPECT_EQ(UserDefaults(file()).object(c.key), c.expected);
        EXPECT_EQ(journalsIn(folder(), file()), std::vector<std::string> {});
    }
}

TEST_F(UserDefaultsMerge, WithTheFileBrokenANewerChangeInMemoryWinsOverAnOlderJournal)
{
    writeFile(file(), "{\"theme\": \"light\"}");
    LogCapture log;
    {
        zorv::test::HeldLock lock(file());
        quitWithLockHeld(file(), [](UserDefaults& editor) { editor.set("theme", "dark"); });
    }
    UserDefaults mine(file());
    ASSERT_EQ(mine.string("theme"), "dark") << "the journal is applied at start";

    writeFile(file(), "{\"theme\": ");
    mine.set("theme", "blue");
    ASSERT_TRUE(mine.flush());

    EXPECT_EQ(mine.string("theme"), "blue");
    EXPECT_EQ(UserDefaults(file()).string("theme"), "blue");
    EXPECT_EQ(namesStartingWith(folder(), file().filename().string() + ".corrupt-").size(), 1u);
}

namespace {

// An edit that adds its argument at the end of a list: applied twice, it
// adds it twice.
const char* const kAppendEdit = "append (test)";
[[maybe_unused]] const bool kAppendDefined = (DefaultsChange::define(kAppendEdit,
                                                  [](std::optional<DefaultsValue> current, const DefaultsValue& entry) {
                                                      return appending(entry.textValue().value_or(""))(std::move(current));
                                                  }),
    true);

} // namespace

// With the file broken, a journal this store applied at start and the
// change it makes count once each: the write starts from what the file held,
// not from memory, which holds both already.
TEST_F(UserDefaultsMerge, WithTheFileBrokenAJournalAppliedAtStartAndTheStoresChangeCountOnce)
{
    struct Case {
        const char* what;
        DefaultsChange journalled;
        Array atStart;
        std::function<void(UserDefaults&)> change;
        Array expected;
    };
    const Case cases[] = {
        {"put first, then both removed", DefaultsChange::putFirst("/b.wav", 10), {"/b.wav", "/a.wav"},
            [](UserDefaults& mine) { mine.change("recent", DefaultsChange::removeEach({"/b.wav", "/a.wav"})); },
            {}},
        {"an edit in the journal", DefaultsChange::edit(kAppendEdit, "/b.wav"), {"/a.wav", "/b.wav"},
            [](UserDefaults& mine) { mine.change("recent", DefaultsChange::putFirst("/c.wav", 10)); },
            {"/c.wav", "/a.wav", "/b.wav"}},
        {"a change in code of the store's", DefaultsChange::putFirst("/b.wav", 10), {"/b.wav", "/a.wav"},
            [](UserDefaults& mine) { mine.update("recent", appending("/c.wav")); }, {"/b.wav", "/a.wav", "/c.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& name : namesIn(folder()))
            fs::remove_all(folder() / name);
        writeFile(file(), "{\"recent\": [\"/a.wav\"]}");
        // As an editor that quit while the lock was held leaves it.
        std::string error;
        ASSERT_TRUE(DefaultsJournal::write(file(), {{"recent", c.journalled, DefaultsClock::now()}}, error)) << error;
        UserDefaults mine(file());
        ASSERT_EQ(mine.array("recent"), c.atStart) << "the journal is applied at start";

        writeFile(file(), "{\"recent\": ");
        LogCapture log;
        c.change(mine);
        ASSERT_TRUE(mine.flush());

        EXPECT_EQ(mine.array("recent"), c.expected);
        EXPECT_EQ(UserDefaults(file()).array("recent"), c.expected);
    }
}

TEST_F(UserDefaultsMerge, AFileEditedByHandIsReadAsOlderThanAnyChange)
{
    // A file a person wrote by hand has no times: what this store changes
    // wins, what the person adds to a list stays.
    writeFile(file(), "{\"theme\": \"dark\", \"list\": [\"a\"]}");
    LogCapture log;
    UserDefaults mine(file());
    {
        zorv::test::HeldLock lock(file());
        mine.set("theme", "blue");
        writeFile(file(), "{\"theme\": \"green\", \"list\": [\"b\", \"a\"]}");
    }
    mine.set("unrelated", 1);
    ASSERT_TRUE(mine.flush());

    const UserDefaults onDisk(file());
    EXPECT_EQ(onDisk.string("theme"), "blue");
    EXPECT_EQ(onDisk.array("list"), (Array {"b", "a"}));
    EXPECT_EQ(mine.string("theme"), "blue");
}

TEST_F(UserDefaultsMerge, AChangeMadeWhileTheLockIsHeldLandsSoonAfterItFrees)
{
    writeFile(file(), "{\"recent\": [\"/music/old.wav\"]}");
    LogCapture log;
    UserDefaults mine(file());
    {
        zorv::test::HeldLock lock(file());
        mine.change("recent", DefaultsChange::putFirst("/music/new.wav", 10));
        // Tried again meanwhile, without waiting and without a word.
        ASSERT_TRUE(zorv::test::runMainLoopForTicks(int(UserDefaults::kRetryInterval.count()), 3));
        EXPECT_EQ(mine.lockWaits(), 1u);
        EXPECT_EQ(log.lines.size(), 1u);
    }
    // No later write of this store carries it: it goes by itself.
    const auto written = [&] {
        return UserDefaults(file()).array("recent") == Array {"/music/new.wav", "/music/old.wav"};
    };
    EXPECT_TRUE(zorv::test::runMainLoopUntil(written));
}

TEST_F(UserDefaultsMerge, AJournalThatIsNotTheUsersOwnRegularFileIsSetAsideUnapplied)
{
    const std::string journalText
        = "{\"changes\": [{\"key\": \"x\", \"change\": \"set\", \"value\": 1, \"time\": 1}]}";
    const std::string journal = file().filename().string() + ".pending-00000000000000000001-1-1";
    struct Case {
        const char* what;
        std::function<bool(const fs::path& journal, const fs::path& elsewhere)> make;
        fs::file_type kind;
    };
    const Case cases[] = {
        {"a link to a journal",
            [](const fs::path& path, const fs::path& elsewhere) {
                std::error_code error;
                fs::create_symlink(elsewhere, path, error);
                return !error;
            },
            fs::file_type::symlink},
        {"another user's journal",
            [&](const fs::path& path, const fs::path&) {
                writeFile(path, journalText);
                // Readable by all, so only its owner keeps it from being applied.
                return ::chmod(path.c_str(), 0644) == 0
                    && ::lchown(path.c_str(), zorv::test::firstOtherUser, zorv::test::firstOtherUser) == 0;
            },
            fs::file_type::regular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& name : namesIn(folder()))
            fs::remove_all(folder() / name);
        writeFile(file(), "{\"kept\": 1}");
        const fs::path elsewhere = folder() / "elsewhere.json";
        writeFile(elsewhere, journalText);
        if (!c.make(folder() / journal, elsewhere)) {
            const std::string why = std::strerror(errno);
            ASSERT_NE(::geteuid(), 0u) << why;
            // The last case: the link was tried.
            GTEST_SKIP() << "giving a journal to another user needs root (CAP_CHOWN): " << why;
        }
        LogCapture log;
        UserDefaults mine(file());
        EXPECT_EQ(mine.object("x"), std::nullopt);
        mine.set("added", 2);
        ASSERT_TRUE(mine.flush());

        const UserDefaults onDisk(file());
        EXPECT_EQ(onDisk.object("x"), std::nullopt);
        EXPECT_EQ(onDisk.integer("added"), 2);
        EXPECT_EQ(readFile(elsewhere), journalText);
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder() / journal)));
        const auto aside = namesStartingWith(folder(), journal + ".corrupt-");
        EXPECT_EQ(aside.size(), 1u);
        if (aside.size() == 1u) {
            EXPECT_EQ(fs::symlink_status(folder() / aside[0]).type(), c.kind);
        }
    }
}
