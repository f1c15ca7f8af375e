/*
 * Keeps a fixed table of guarded address ranges that a process-wide SIGBUS handler searches. A
 * guard claims a slot, fills in its range and then activates it; the handler replaces the
 * unreadable pages of an active range with zeros and sets its mark, which damaged() reports. The
 * table is shared by all threads and read inside a signal handler, so its entries are atomics and
 * the order of the stores matters.
 */
#include "audio/codec/BusErrorGuard.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

namespace zorv::detail {

namespace {

// The handler only reads these through atomics: no lock, no allocation.
struct Region {
    // A slot goes from free to claimed to active and back to free. While it is claimed its owner
    // can write the range without the handler using half of it.
    enum State : int { free, claimed, active };
    std::atomic<int> state{free};
    std::atomic<uintptr_t> start{0};
    std::atomic<uintptr_t> end{0}; // rounded up to whole pages
    std::atomic<bool> damaged{false};
};

constexpr int regionCount = 256;
std::array<Region, regionCount> regions;
struct sigaction previousAction {};
uintptr_t pageSize = 4096;

// Maps zero pages from the faulting page to the end of its region, so the
// access that faulted, and every later one, reads zeros.
bool replaceWithZeros(uintptr_t address)
{
    for (Region& r : regions) {
        // Pairs with the release store in the constructor: once active is seen, the range stored
        // before it is visible too, so relaxed loads are enough below.
        if (r.state.load(std::memory_order_acquire) != Region::active)
            continue;
        const uintptr_t start = r.start.load(std::memory_order_relaxed);
        const uintptr_t end = r.end.load(std::memory_order_relaxed);
        if (address < start || address >= end)
            continue;
        // Rounds down to the page start: with 4096-byte pages, 0x12345 becomes 0x12000.
        const uintptr_t page = address & ~(pageSize - 1);
        // MAP_FIXED puts the zeros in place of the file's pages at the same addresses. Pages
        // before the faulting one keep their data.
        void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
            MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros == MAP_FAILED)
            return false;
        r.damaged.store(true, std::memory_order_release);
        return true;
    }
    return false;
}

void passOn(int signal, siginfo_t* info, void* context)
{
    // The flag tells which of the two handler forms was installed, and only that one may be
    // called.
    if (previousAction.sa_flags & SA_SIGINFO) {
        previousAction.sa_sigaction(signal, info, context);
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
    } else {
        // The faulting access runs again on return and ends the process as
        // the default action does.
        ::signal(SIGBUS, SIG_DFL);
    }
}

void onBusError(int signal, siginfo_t* info, void* context)
{
    if (!replaceWithZeros(reinterpret_cast<uintptr_t>(info->si_addr)))
        passOn(signal, info, context);
}

void installHandler()
{
    static std::once_flag once;
    // A second installation would save onBusError as the previous action, and passOn() would then
    // call it without end.
    std::call_once(once, [] {
        // Set before the handler is in place, because both the handler and the constructor round
        // with it.
        pageSize = uintptr_t(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previousAction);
    });
}

} // namespace

BusErrorGuard::BusErrorGuard(const void* start, std::size_t size)
{
    installHandler();
    const uintptr_t first = reinterpret_cast<uintptr_t>(start);
    for (int i = 0; i < regionCount; ++i) {
        Region& r = regions[size_t(i)];
        int expected = Region::free;
        // The exchange lets exactly one thread take a free slot; the others move on to the next.
        if (!r.state.compare_exchange_strong(expected, Region::claimed, std::memory_order_acq_rel))
            continue;
        r.start.store(first, std::memory_order_relaxed);
        r.end.store((first + size + pageSize - 1) & ~(pageSize - 1), std::memory_order_relaxed);
        // A reused slot may still carry the mark of its last region.
        r.damaged.store(false, std::memory_order_relaxed);
        r.state.store(Region::active, std::memory_order_release);
        slot_ = i;
        return;
    }
}

BusErrorGuard::~BusErrorGuard()
{
    if (slot_ >= 0)
        regions[size_t(slot_)].state.store(Region::free, std::memory_order_release);
}

bool BusErrorGuard::damaged() const
{
    return slot_ >= 0 && regions[size_t(slot_)].damaged.load(std::memory_order_acquire);
}

} // namespace zorv::detail
