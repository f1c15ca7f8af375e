#pragma once

#include <cstdint>
#include <string>

namespace zorv {

// How one PCM sample is stored in a file.
struct AudioSampleEncoding {
    enum class Kind { int_, float_ };

    Kind kind = Kind::int_;
    // Bytes per stored sample (the container width). Decoding and encoding
    // scale by this width: a 24-bit sample left-justified in 4 bytes is coded
    // as a 32-bit one.
    int64_t bytes = 2;
    // Significant bits; descriptive only.
    int64_t validBits = 16;
    bool bigEndian = false;
    // 1-byte integers are unsigned with 128 as zero (WAV's convention).
    bool unsigned8 = false;

    // "24-bit" for integers, "32-bit float" for floats.
    std::string description() const;

    bool operator==(const AudioSampleEncoding&) const = default;
};

} // namespace zorv
