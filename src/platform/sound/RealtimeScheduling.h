#pragma once

#include <functional>

namespace zorv::platform {

// The priority asked for a thread that renders sound: below the sound
// server's own threads (PulseAudio runs its I/O threads at 5, PipeWire its
// data loop higher still), above every ordinary thread of the machine.
inline constexpr int renderThreadPriority = 4;
// The nice level asked for when real-time scheduling is refused.
inline constexpr int renderThreadNiceLevel = -11;

// Asks for real-time scheduling for the calling thread, as sound clients on
// Linux do for the thread that renders, so that a machine busy with other
// work cannot keep it from refilling the server's buffer. Call it once per
// thread, outside its render callback.
//
// Directly (SCHED_FIFO, reset on fork) where RLIMIT_RTPRIO or CAP_SYS_NICE
// allow, with the process's RLIMIT_RTTIME limited first as RealtimeKit
// requires (limitRealtimeCpuTime), so a thread that spins is stopped on every
// path; otherwise through RealtimeKit on the system bus, from a thread of
// its own, so the calling thread never waits on D-Bus; failing both, a raised
// nice level. Never fails: where nothing is granted the thread keeps the
// scheduling it had.
void requestRealtimeScheduling();

// The direct path of requestRealtimeScheduling with the step that takes the
// real-time policy given (sched_setscheduler there): the CPU-time limit is
// set first, and the policy is taken only once the limit holds. True when
// both succeeded.
bool takeRealtimeDirectly(const std::function<bool()>& takePolicy);

} // namespace zorv::platform
