/*
 * Caps the process's RLIMIT_RTTIME; with the hard limit lowered too, an unprivileged process
 * cannot raise it again.
 */
#include "platform/sound/RealtimeCpuTime.h"

namespace zorv::platform {

bool limitRealtimeCpuTime(rlim_t usec)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) == 0 && limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= usec)
        return true;
    limit.rlim_cur = usec;
    limit.rlim_max = usec;
    return setrlimit(RLIMIT_RTTIME, &limit) == 0;
}

} // namespace zorv::platform
