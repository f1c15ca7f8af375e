#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>

namespace zorv::platform {

// Whether a thread has been asleep in one wait all along, as the kernel
// tells it (/proc): asleep, and not woken once since it was last seen so.
// A thread that writes or reads a file is asleep for long in one wait only
// where its disk does not answer (a stick or a network mount that stopped),
// however slow the disk: each answer wakes it. Looked at from another
// thread, as often as it likes; cheap.
class ThreadWait final {
public:
    explicit ThreadWait(pid_t thread);

    // How long the thread has been asleep in the one wait it is in now, as
    // far as the looks tell (from the first look that found it there);
    // nothing while it runs or once it is gone.
    std::optional<std::chrono::steady_clock::duration> asleepFor();

private:
    struct Seen {
        // The times the kernel switched it out, voluntarily or not: one
        // wait keeps them as they are.
        long long switches = 0;
        bool asleep = false;
    };
    std::optional<Seen> look() const;

    pid_t thread_;
    std::optional<long long> sleepingSwitches_;
    std::chrono::steady_clock::time_point asleepSince_;
};

} // namespace zorv::platform
