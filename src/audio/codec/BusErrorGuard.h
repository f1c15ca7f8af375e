#pragma once

#include <cstddef>

// Keeps a SIGBUS inside a guarded file mapping from ending the process. A read
// past the end of a mapped file that another program shortened, or of a page
// the disk could not deliver, raises SIGBUS; for a guarded region the handler
// maps zero pages over the rest of the region, marks it damaged and lets the
// read go on. The reader checks the mark when it is done and reports the file
// as unreadable. Faults outside every guarded region go to the handler that
// was installed before (or end the process as they would have).
namespace zorv::detail {

class BusErrorGuard {
public:
    // Guards [start, start + size). Without a free slot (very many mappings at
    // once) the region is not guarded: guarded() is false and the caller reads
    // the file another way.
    BusErrorGuard(const void* start, std::size_t size);
    ~BusErrorGuard();
    BusErrorGuard(const BusErrorGuard&) = delete;
    BusErrorGuard& operator=(const BusErrorGuard&) = delete;

    bool guarded() const { return slot_ >= 0; }
    // True once a read of the region faulted.
    bool damaged() const;

private:
    int slot_ = -1;
};

} // namespace zorv::detail
