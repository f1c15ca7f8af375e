#pragma once

#include <sys/resource.h>

namespace zorv::platform {

// The CPU time, in microseconds, a real-time thread of this process may take
// without blocking before the kernel ends the process (RLIMIT_RTTIME, soft
// and hard alike): RealtimeKit's own default, and far beyond what a render
// thread that refills a buffer takes between two waits.
inline constexpr rlim_t realtimeCpuTimeUsec = 200000;

// Limits this process's RLIMIT_RTTIME to `usec`, soft and hard, so that a
// real-time thread that spins can never keep a core from the rest of the
// machine. A hard limit already at or below it stays as it is: a limit is
// never raised. Call it before a thread of the process becomes real-time.
// False when the limit could not be set.
bool limitRealtimeCpuTime(rlim_t usec);

} // namespace zorv::platform
