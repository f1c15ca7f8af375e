#pragma once

namespace zorv::platform {

// Whether this processor runs the AVX2 paths that hot loops pick at run time
// (built with __attribute__((target("avx2"))), each with a plain path beside
// it giving the same bits). Asked of the processor once; false off x86-64.
inline bool hasAvx2()
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

} // namespace zorv::platform
