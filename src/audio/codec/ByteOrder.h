#pragma once

#include <cstdint>
#include <cstring>

namespace zorv {

// Unaligned loads and stores of unsigned integers in either byte order. The
// one place where file fields are turned into numbers and back; callers check
// that the bytes lie inside their buffer first.

inline uint16_t loadU16(const uint8_t* p, bool bigEndian)
{
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return bigEndian ? __builtin_bswap16(v) : v;
}

inline uint32_t loadU32(const uint8_t* p, bool bigEndian)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return bigEndian ? __builtin_bswap32(v) : v;
}

inline uint64_t loadU64(const uint8_t* p, bool bigEndian)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return bigEndian ? __builtin_bswap64(v) : v;
}

inline void storeU16(uint8_t* p, uint16_t v, bool bigEndian)
{
    if (bigEndian)
        v = __builtin_bswap16(v);
    std::memcpy(p, &v, sizeof v);
}

inline void storeU32(uint8_t* p, uint32_t v, bool bigEndian)
{
    if (bigEndian)
        v = __builtin_bswap32(v);
    std::memcpy(p, &v, sizeof v);
}

inline void storeU64(uint8_t* p, uint64_t v, bool bigEndian)
{
    if (bigEndian)
        v = __builtin_bswap64(v);
    std::memcpy(p, &v, sizeof v);
}

} // namespace zorv
