#pragma once

#include <cstddef>

namespace zorv {

// Asks the kernel to back a large, not yet touched allocation with huge pages,
// so that writing it the first time costs one page fault per 2 MB instead of
// one per 4 KB. On the machines we run on a page fault costs tens of
// microseconds, which for an hour of stereo audio (1.4 GB of samples) is
// seconds - far more than decoding it. Only the 2 MB-aligned interior is
// advised; allocations below 2 MB and systems without transparent huge pages
// are left as they are. A hint only: nothing changes in what the memory holds.
void adviseHugePages(void* data, std::size_t bytes);

} // namespace zorv
