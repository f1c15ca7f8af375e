#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zorv::AudioFileCodec {

// A float sample as an integer of `scale` steps per unit (2^(bits-1) for a
// depth of up to 32 bits): x * scale rounded to nearest, halves away from
// zero, clipped to -scale ... scale - 1; 0 for NaN and infinities. The clamp
// comes first (its bounds are whole numbers, so the result is the same) so
// that the truncating conversion can never overflow. x * scale is exact in
// double, so adding 0.5 before truncating is exact as well. Branch-free, so
// the loops of the writers vectorise.
inline int32_t quantizedSample(float x, double scale)
{
    double t = double(x) * scale;
    t = std::abs(t) <= 0x1p1000 ? t : 0.0; // false for NaN and infinities
    t = std::clamp(t, -scale, scale - 1.0);
    return int32_t(t + std::copysign(0.5, t));
}

} // namespace zorv::AudioFileCodec
