/*
 * Tells how long a thread has stayed in one kernel wait by comparing successive readings of its
 * /proc status file, so the answer grows only through repeated calls on the same object.
 */
#include "platform/threads/ThreadWait.h"

#include <fstream>
#include <string>

namespace zorv::platform {

ThreadWait::ThreadWait(pid_t thread)
    : thread_(thread)
{
}

std::optional<ThreadWait::Seen> ThreadWait::look() const
{
    std::ifstream status("/proc/self/task/" + std::to_string(thread_) + "/status");
    if (!status)
        return std::nullopt;
    Seen seen;
    std::string line;
    while (std::getline(status, line)) {
        // "State:\tS (sleeping)", or D (uninterruptible: a disk's wait).
        if (line.starts_with("State:")) {
            const auto state = line.find_first_not_of(" \t", 6);
            seen.asleep = state != std::string::npos && (line[state] == 'S' || line[state] == 'D');
        }
        else if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
            seen.switches += std::stoll(line.substr(line.find(':') + 1));
    }
    return seen;
}

std::optional<std::chrono::steady_clock::duration> ThreadWait::asleepFor()
{
    const std::optional<Seen> seen = look();
    if (!seen || !seen->asleep) {
        sleepingSwitches_.reset();
        return std::nullopt;
    }
    const auto now = std::chrono::steady_clock::now();
    // A changed count means the thread ran between two looks, even if both found it asleep, so the
    // clock starts again: counts 40, 40 and 41 seen at 0, 300 and 600 ms give 0, 300 and 0 ms.
    if (sleepingSwitches_ != seen->switches) {
        sleepingSwitches_ = seen->switches;
        asleepSince_ = now;
    }
    return now - asleepSince_;
}

} // namespace zorv::platform
