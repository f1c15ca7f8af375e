#include "platform/sound/RealtimeScheduling.h"

#include "platform/sound/RealtimeCpuTime.h"
#include "platform/sound/RealtimeKit.h"

#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace zorv::platform {

namespace {

bool takeFifo()
{
    sched_param param{};
    param.sched_priority = renderThreadPriority;
    // Reset on fork: a program the editor starts never inherits the policy.
    return sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0;
}

bool raiseNiceLevelDirectly()
{
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), renderThreadNiceLevel) == 0;
}

// The service may take a while to answer, or the bus may not: the request
// goes from a thread of its own, and the thread it is for goes on meanwhile.
void askRealtimeKit(pid_t thread, bool niceRaised)
{
    std::thread([thread, niceRaised] {
        RealtimeKit kit;
        if (!kit.connected() || kit.makeThreadRealtime(thread, renderThreadPriority) || niceRaised)
            return;
        kit.makeThreadHighPriority(thread, renderThreadNiceLevel);
    }).detach();
}

} // namespace

bool takeRealtimeDirectly(const std::function<bool()>& takePolicy)
{
    return limitRealtimeCpuTime(realtimeCpuTimeUsec) && takePolicy();
}

void requestRealtimeScheduling()
{
    if (takeRealtimeDirectly(takeFifo))
        return;
    const bool niceRaised = raiseNiceLevelDirectly();
    askRealtimeKit(gettid(), niceRaised);
}

} // namespace zorv::platform
