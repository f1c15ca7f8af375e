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

// Whether this process's RLIMIT_RTTIME is unlimited, as it is when the test
// program starts (a hard limit, once set, cannot be raised again without
// CAP_SYS_RESOURCE): a test then sees what the code it runs sets, not what an
// earlier test in the same program left.
inline bool realtimeCpuTimeUnlimited()
{
    rlimit limit{};
    return getrlimit(RLIMIT_RTTIME, &limit) == 0 && limit.rlim_max == RLIM_INFINITY;
}

} // namespace zorv::test
