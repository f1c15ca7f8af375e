#pragma once

#include <memory>
#include <vector>

namespace zorv {

// An allocator whose value-less construct() leaves floats uninitialised, so a
// decoder can size a fresh sample vector and write every sample exactly once
// (a zero-fill first would touch hundreds of megabytes for nothing).
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <typename U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}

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
