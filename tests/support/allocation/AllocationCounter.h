#pragma once

#include <cstdint>

namespace zorv::test {

// Counts the global operator new calls made on this thread while it lives
// (the replaced operators are in AllocationCounter.cpp; outside a counter they
// only forward to malloc and free). Read count() after the code under test,
// and keep test assertions, which may allocate, outside its lifetime.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Allocations so far; stops counting.
    int64_t stop();
};

} // namespace zorv::test
