/*
 * Words an encoding for display: floats by stored width, integers by significant bits, so 24 bits
 * kept in 4 bytes read "24-bit".
 */
#include "audio/codec/AudioSampleEncoding.h"

namespace zorv {

std::string AudioSampleEncoding::description() const
{
    if (kind == Kind::float_)
        return std::to_string(bytes * 8) + "-bit float";
    return std::to_string(validBits) + "-bit";
}

} // namespace zorv
