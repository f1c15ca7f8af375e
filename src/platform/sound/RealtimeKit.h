#pragma once

#include <cstdint>
#include <optional>
#include <sys/types.h>

struct DBusConnection;

namespace zorv::platform {

// A client of the desktop's RealtimeKit service (org.freedesktop.RealtimeKit1
// on the system bus), which grants real-time scheduling to threads of
// processes that may not take it themselves. Its calls wait for the bus (each
// for at most callTimeoutMs): use it from a thread that may wait. Internal
// to the platform layer.
class RealtimeKit {
public:
    static constexpr int callTimeoutMs = 2000;

    // Connects to the system bus; without one the calls below fail.
    RealtimeKit();
    ~RealtimeKit();
    RealtimeKit(const RealtimeKit&) = delete;
    RealtimeKit& operator=(const RealtimeKit&) = delete;

    bool connected() const { return bus_ != nullptr; }

    // SCHED_RR at `priority` (held to the service's maximum) for a thread of
    // this process. Limits this process's RLIMIT_RTTIME to the service's
    // limit first (limitRealtimeCpuTime), as the service refuses processes
    // without one.
    bool makeThreadRealtime(pid_t thread, int priority);
    // A nice level (held to the service's minimum) for a thread of this process.
    bool makeThreadHighPriority(pid_t thread, int niceLevel);

private:
    std::optional<int64_t> property(const char* name);
    // One of the service's thread calls: (thread id, value of valueType).
    bool callForThread(const char* method, pid_t thread, int valueType, const void* value);

    DBusConnection* bus_ = nullptr;
};

} // namespace zorv::platform
