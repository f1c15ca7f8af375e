#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace zorv::platform {

// An allocator whose every block starts on a 64-byte boundary: a cache line,
// and as wide as any vector register here. Plain new gives only 16 bytes, so
// a std::vector's wide loads and stores may straddle cache lines.
template <typename T>
struct AlignedAllocator {
    using value_type = T;
    static constexpr std::align_val_t alignment{64};

    AlignedAllocator() = default;
    template <typename U>
    AlignedAllocator(const AlignedAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count) { return static_cast<T*>(::operator new(count * sizeof(T), alignment)); }
    void deallocate(T* p, std::size_t count) noexcept { ::operator delete(p, count * sizeof(T), alignment); }

    template <typename U>
    bool operator==(const AlignedAllocator<U>&) const noexcept
    {
        return true;
    }
};

// The arrays handed to RealFft (docs/ARCHITECTURE.md, "Stand-ins for system
// services") and to hand-vectorised loops.
using AlignedFloats = std::vector<float, AlignedAllocator<float>>;

} // namespace zorv::platform
