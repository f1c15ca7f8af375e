#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace zorv::platform {

// Band-limited sample-rate conversion of one channel through libsoxr at very
// high quality (single-precision float). The input is fed in blocks through
// soxr_process: handing soxr a long buffer in one piece is many times slower.
class SampleRateConverter {
public:
    // Converts input from fromRate to toRate and answers exactly count frames:
    // the frames soxr produces (already delay-compensated, with the filter's
    // tail flushed), cut to count or padded with zeros up to it.
    // Nothing when count is 0, the input is empty, a rate is not a positive
    // finite number, or soxr cannot be set up; the caller then falls back to
    // a plainer interpolation.
    static std::optional<std::vector<float>> convert(std::span<const float> input, double fromRate,
                                                     double toRate, std::size_t count);

    // Input frames handed to soxr per call.
    static constexpr std::size_t blockFrames = 16384;
};

} // namespace zorv::platform
