#pragma once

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
// allow; otherwise through RealtimeKit on the system bus, from a thread of
// its own, so the calling thread never waits on D-Bus; failing both, a raised
// nice level. Never fails: where nothing is granted the thread keeps the
// scheduling it had.
void requestRealtimeScheduling();

} // namespace zorv::platform
