/*
 * Trims an allocation to whole 2 MB pages and advises those through madvise.
 */
#include "audio/buffer/HugePages.h"

#include <cstdint>

#include <sys/mman.h>

namespace zorv {

void adviseHugePages(void* data, std::size_t bytes)
{
    constexpr std::uintptr_t hugePage = std::uintptr_t(1) << 21;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // The start rounds up and the end down: 3 MB to 9 MB gives 4 MB to 8 MB.
    const std::uintptr_t first = (start + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t last = (start + bytes) & ~(hugePage - 1);
    if (data && last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace zorv
