/*
 * Converts between AIFF's 10-byte float and native numbers, reading and writing the sign and
 * exponent first and the mantissa from byte 2.
 */
#include "audio/codec/Extended80.h"

#include "audio/codec/ByteOrder.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zorv {

Extended80 Extended80::load(const uint8_t* p)
{
    return {loadU16(p, true), loadU64(p + 2, true)};
}

void Extended80::store(uint8_t* p) const
{
    storeU16(p, signExponent, true);
    storeU64(p + 2, mantissa, true);
}

double Extended80::toDouble() const
{
    const int exponent = signExponent & 0x7FFF;
    // 16446 is the exponent bias 16383 plus 63, since the mantissa is taken here as a whole
    // number.
    const double magnitude = std::ldexp(static_cast<double>(mantissa), exponent - 16446);
    return (signExponent & 0x8000) ? -magnitude : magnitude;
}

Extended80 Extended80::fromInteger(uint64_t value)
{
    value = std::max<uint64_t>(1, value);
    const int shifts = std::countl_zero(value);
    // Shifts the highest set bit to the top: 44100 has 48 leading zeros, giving exponent 16398.
    return {static_cast<uint16_t>(16383 + 63 - shifts), value << shifts};
}

} // namespace zorv
