#pragma once

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <sys/resource.h>

namespace zorv::test {

// This process's real-time CPU-time limit as the kernel shows it in
// /proc/self/limits ("Max realtime timeout  SOFT  HARD  us"): the soft and
// hard values as written there ("unlimited" or microseconds).
struct ShownRealtimeCpuTimeLimit {
    std::string soft;
    std::string hard;
};

inline std::optional<ShownRealtimeCpuTimeLimit> shownRealtimeCpuTimeLimit()
{
    std::ifstream limits("/proc/self/limits");
    const std::string label = "Max realtime timeout";
    for (std::string line; std::getline(limits, line);) {
        if (line.rfind(label, 0) != 0)
            continue;
        ShownRealtimeCpuTimeLimit shown;
        std::istringstream(line.substr(label.size())) >> shown.soft >> shown.hard;
        return shown;
    }
    return std::nullopt;
}

// Whether this process's RLIMIT_RTTIME is unlimited. A hard limit, once set,
// cannot be raised again without CAP_SYS_RESOURCE, and a child process
// inherits it: a test that lowers it does so in a process of its own
// (InChildProcess.h), so that every later test finds it as the program did.
inline bool realtimeCpuTimeUnlimited()
{
    rlimit limit{};
    return getrlimit(RLIMIT_RTTIME, &limit) == 0 && limit.rlim_max == RLIM_INFINITY;
}

// Whether it was unlimited as the test program started, before any test ran
// (else the shell that started it limited it).
bool realtimeCpuTimeUnlimitedAtStart();

} // namespace zorv::test
