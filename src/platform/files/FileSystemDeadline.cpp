#include "platform/files/FileSystemDeadline.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace zorv::platform {

namespace {

struct Call {
    bool finished = false;
    std::exception_ptr error;
};

// The calls under way, by the file they are about. Never destroyed: a call
// stuck in the kernel may finish while the process ends, after the statics.
struct Calls {
    std::mutex mutex;
    std::condition_variable finished;
    std::set<std::string> underWay;
};

Calls& calls()
{
    static Calls* const all = new Calls;
    return *all;
}

} // namespace

bool finishedWithin(const std::filesystem::path& file, std::function<void()> call, std::chrono::milliseconds patience)
{
    Calls& all = calls();
    std::unique_lock lock(all.mutex);
    const std::string key = file.native();
    if (all.underWay.contains(key))
        return false;
    auto state = std::make_shared<Call>();
    all.underWay.insert(key);
    // Detached: a thread stuck in the kernel is not waited for, nor is the
    // process's end (which takes it along).
    std::thread worker;
    try {
        worker = std::thread([&all, key, state, call = std::move(call)] {
            std::exception_ptr error;
            try {
                call();
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard done(all.mutex);
                state->finished = true;
                state->error = error;
                all.underWay.erase(key);
            }
            all.finished.notify_all();
        });
    } catch (...) {
        all.underWay.erase(key);
        throw;
    }
    worker.detach();
    if (!all.finished.wait_for(lock, patience, [&] { return state->finished; }))
        return false;
    if (state->error)
        std::rethrow_exception(state->error);
    return true;
}

TimelyStamp stampWithin(const std::filesystem::path& file, std::chrono::milliseconds patience)
{
    const auto answer = answerWithin<std::optional<FileStamp>>(file, [file] { return FileStamp::of(file); }, patience);
    return answer ? TimelyStamp{true, *answer} : TimelyStamp{};
}

} // namespace zorv::platform
