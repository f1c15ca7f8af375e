#pragma once

#include <cstdint>

namespace zorv {

// The 80-bit IEEE extended float in which AIFF stores its sample rate: a sign
// bit and a 15-bit exponent, then a 64-bit mantissa with an explicit integer
// bit, big-endian, 10 bytes in all.
struct Extended80 {
    uint16_t signExponent = 0;
    uint64_t mantissa = 0;

    static constexpr int byteCount = 10;

    // The 10 bytes at p (which the caller has checked are there).
    static Extended80 load(const uint8_t* p);
    void store(uint8_t* p) const;

    // mantissa * 2^(exponent - 16446), negated when the sign bit is set; an
    // exponent of all ones with a non-zero mantissa gives infinity.
    double toDouble() const;

    // The exact form of a whole number, taken as at least 1 (a rate).
    static Extended80 fromInteger(uint64_t value);

    bool operator==(const Extended80&) const = default;
};

} // namespace zorv
