#pragma once

#include "audio/buffer/HugePages.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace zorv {

// An allocator whose value-less construct() leaves floats uninitialised, so a
// decoder can size a fresh sample vector and write every sample exactly once
// (a zero-fill first would touch hundreds of megabytes for nothing). Large
// allocations are backed by huge pages where the system offers them: fewer
// page faults when they are first written and fewer TLB misses every time a
// long recording is streamed through (drawing, analysis, edits).
// Below this size an allocation may share its pages with others, and a huge
// page would not pay for itself.
inline constexpr std::size_t hugePageAdviceBytes = std::size_t(8) << 20;

template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <typename U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        T* p = std::allocator<T>::allocate(n);
        if (n * sizeof(T) >= hugePageAdviceBytes)
            adviseHugePages(p, n * sizeof(T));
        return p;
    }

    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// Interleaved 32-bit float samples. resize(n) does not zero new samples;
// use resize(n, 0.0f) or assign() where zeros are meant.
using SampleVector = std::vector<float, DefaultInitAllocator<float>>;

} // namespace zorv
