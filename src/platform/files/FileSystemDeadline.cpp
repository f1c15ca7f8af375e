#include "platform/files/FileSystemDeadline.h"

#include "platform/files/MountTable.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace zorv::platform {

namespace {

using Clock = std::chrono::steady_clock;

struct Call {
    // Under the calls' mutex.
    bool finished = false;
    // Under the calls' mutex: the disk its file is on, as far as its thread
    // followed the file's path ("" before it looked), kept once its caller
    // gave up on it (the disk that did not answer); and whether it found
    // that disk holding a call given up on, and so never ran.
    std::string disk;
    bool refused = false;
    std::exception_ptr error;
    // When its file system last answered it, or it started, and how much
    // longer than the patience it asked for: written by its own thread, read
    // by the waits.
    std::atomic<Clock::rep> lastAnswer {Clock::now().time_since_epoch().count()};
    std::atomic<std::chrono::milliseconds::rep> longer {0};

    // When a wait of `patience` for it ends, as it stands now.
    Clock::time_point deadline(std::chrono::milliseconds patience) const
    {
        if (patience == kUntilItAnswers)
            return Clock::time_point::max();
        return Clock::time_point(Clock::duration(lastAnswer.load())) + patience
            + std::chrono::milliseconds(longer.load());
    }
};

// The call this thread runs for finishedWithin, if any.
thread_local Call* runningCall = nullptr;

// The calls under way, by the file they are about. Never destroyed: a call
// stuck in the kernel may finish while the process ends, after the statics.
struct Calls {
    std::mutex mutex;
    std::condition_variable finished;
    std::map<std::string, std::shared_ptr<Call>> underWay;
    // Those about a file whose callers gave up on them, until they finish:
    // their disks do not answer. The one record of a give-up. A handful, as
    // no call starts on such a disk.
    std::set<std::shared_ptr<Call>> givenUp;
    // setWaitTestHook's.
    std::function<void(const std::filesystem::path&)> waitHook;

    // Whether a call other than `asking` that its caller gave up on waits
    // on `disk`. Under the mutex.
    bool holds(const std::string& disk, const Call* asking) const
    {
        for (const auto& call : givenUp)
            if (call.get() != asking && !disk.empty() && call->disk == disk)
                return true;
        return false;
    }

    // Whether the caller of `call` gave up on it. Under the mutex.
    bool gaveUpOn(const std::shared_ptr<Call>& call) const { return givenUp.contains(call); }

    // Tells the test hook that a wait for a call under way about `file`
    // starts. Under the mutex.
    void waitStarts(const std::filesystem::path& file) const
    {
        if (waitHook)
            waitHook(file);
    }
};

Calls& calls()
{
    static Calls* const all = new Calls;
    return *all;
}

// Waits until done() or the deadline, which a call may move on meanwhile:
// the wait wakes at the deadline it knew and looks again. True in the first
// case.
template <class Deadline, class Done>
bool waitUntil(std::unique_lock<std::mutex>& lock, Deadline&& deadline, Done&& done)
{
    Calls& all = calls();
    for (;;) {
        if (done())
            return true;
        const Clock::time_point until = deadline();
        if (until == Clock::time_point::max())
            all.finished.wait(lock);
        else if (Clock::now() >= until)
            return false;
        else
            all.finished.wait_until(lock, until);
    }
}

// Follows the path of `file` to its disk, noting each disk it looks on as
// that of `state` before it looks (so where the look waits, the disk that
// does not answer is known); false, having asked nothing of it, where that
// disk holds a call given up on. The disk is known by the path alone, not
// by asking the file (a stat of anything on a stopped disk, its mount point
// included, waits on it), and links are followed as far as their disks
// answer, so that a link elsewhere to a stopped stick holds the stick, not
// the disk of the link. A call with no limit (kUntilItAnswers) waits there
// instead until the held call finished, as it would wait for the disk. The
// disk noted is where the call's thread is: one given up on holds the disk
// it waits on now (a disk it left answered it).
bool reachDisk(const std::string& file, const std::shared_ptr<Call>& state, bool withoutLimit)
{
    Calls& all = calls();
    return MountTable::now().follow(file, [&](const std::string& disk) {
        std::unique_lock lock(all.mutex);
        if (withoutLimit && all.holds(disk, state.get())) {
            all.waitStarts(file);
            all.finished.wait(lock, [&] { return !all.holds(disk, state.get()); });
        } else if (all.holds(disk, state.get()))
            return false;
        state->disk = disk;
        return true;
    });
}

// Starts call on a detached thread of its own, under `key` unless that is
// empty: a thread stuck in the kernel is not waited for, nor is the
// process's end (which takes it along). A call about a file starts only
// where no call given up on holds its disk (reachDisk). False when no
// thread could be made, as for a disk that does not answer.
bool start(const std::string& key, const std::shared_ptr<Call>& state, std::function<void()> call,
    std::chrono::milliseconds patience)
{
    Calls& all = calls();
    try {
        std::thread([&all, key, state, call = std::move(call), patience] {
            runningCall = state.get();
            std::exception_ptr error;
            const bool reached = key.empty() || reachDisk(key, state, patience == kUntilItAnswers);
            try {
                if (reached)
                    call();
            } catch (...) {
                error = std::current_exception();
            }
            {
                const std::lock_guard done(all.mutex);
                state->finished = true;
                state->refused = !reached;
                state->error = error;
                all.givenUp.erase(state);
                if (const auto found = all.underWay.find(key); found != all.underWay.end() && found->second == state)
                    all.underWay.erase(found);
            }
            all.finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// Runs call as finishedWithin says, under `key` unless that is empty.
bool run(const std::string& key, std::function<void()> call, std::chrono::milliseconds patience)
{
    Calls& all = calls();
    std::unique_lock lock(all.mutex);
    if (!key.empty()) {
        // One about the same file under way: refused when given up on, else
        // waited for by its own silence.
        for (auto found = all.underWay.find(key); found != all.underWay.end(); found = all.underWay.find(key)) {
            const std::shared_ptr<Call> earlier = found->second;
            if (all.gaveUpOn(earlier))
                return false;
            const bool over = waitUntil(lock, [&] { return earlier->deadline(patience); },
                [&] { return earlier->finished || all.gaveUpOn(earlier); });
            if (!over) {
                all.givenUp.insert(earlier);
                return false;
            }
            // Given up on by its own caller meanwhile, and not finished.
            if (!earlier->finished)
                return false;
        }
    }
    auto state = std::make_shared<Call>();
    if (!key.empty())
        all.underWay.emplace(key, state);
    if (!start(key, state, std::move(call), patience)) {
        all.underWay.erase(key);
        return false;
    }
    if (!waitUntil(lock, [&] { return state->deadline(patience); }, [&] { return state->finished; })) {
        // One about no file holds no disk: nothing waits for it.
        if (!key.empty())
            all.givenUp.insert(state);
        return false;
    }
    if (state->refused)
        return false;
    if (state->error)
        std::rethrow_exception(state->error);
    return true;
}

} // namespace

bool finishedWithin(const std::filesystem::path& file, std::function<void()> call, std::chrono::milliseconds patience)
{
    return run(file.native(), std::move(call), patience);
}

bool finishedWithin(std::function<void()> call, std::chrono::milliseconds patience)
{
    return run({}, std::move(call), patience);
}

bool idleWithin(const std::filesystem::path& file, std::chrono::milliseconds patience)
{
    Calls& all = calls();
    std::unique_lock lock(all.mutex);
    if (all.underWay.contains(file.native()))
        all.waitStarts(file);
    const Clock::time_point until = patience == kUntilItAnswers ? Clock::time_point::max() : Clock::now() + patience;
    return waitUntil(lock, [until] { return until; }, [&] { return !all.underWay.contains(file.native()); });
}

void setWaitTestHook(std::function<void(const std::filesystem::path& file)> hook)
{
    Calls& all = calls();
    const std::lock_guard lock(all.mutex);
    all.waitHook = std::move(hook);
}

void fileSystemAnswered()
{
    if (runningCall)
        runningCall->lastAnswer.store(Clock::now().time_since_epoch().count());
}

void waitLonger(std::chrono::milliseconds more)
{
    if (runningCall)
        runningCall->longer += more.count();
}

TimelyStamp stampWithin(const std::filesystem::path& file, std::chrono::milliseconds patience)
{
    const auto answer = answerWithin<std::optional<FileStamp>>(file, [file] { return FileStamp::of(file); }, patience);
    return answer ? TimelyStamp{true, *answer} : TimelyStamp{};
}

std::vector<TimelyStamp> stampsWithin(const std::vector<std::filesystem::path>& files,
    std::chrono::milliseconds patience)
{
    std::vector<TimelyStamp> stamps;
    stamps.reserve(files.size());
    for (const std::filesystem::path& file : files)
        stamps.push_back(stampWithin(file, patience));
    return stamps;
}

} // namespace zorv::platform
