#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/buffer/FrameRange.h"

#include <cstdint>
#include <functional>
#include <optional>

// The start shared by both time stretches (not used elsewhere).
namespace zorv::AudioEditorOps::detail {

struct StretchPlan {
    FrameRange range;      // cut to the buffer
    int64_t frames = 0;    // n, the range's frame count
    double time = 1.0;     // output length / input length, 0.25 ... 4
    double ratio = 1.0;    // pitch ratio: above 1 reads the input faster
    int64_t outFrames = 0; // max(1, round(time * n))
};

// What a stretch with these settings does to the range; nothing when the
// buffer stays as it is (fewer than 2 frames, or neither length nor pitch
// changes).
std::optional<StretchPlan> stretchPlan(const AudioEditorBuffer& buffer, FrameRange range, int64_t timePercent,
                                       int64_t semitones, int64_t cents);

// Writes the plan's outFrames interleaved frames at `out`.
using StretchedFrames = std::function<void(float* out)>;

// The buffer with the plan's range replaced by the frames `write` produces;
// everything before and after it (a trailing partial frame included), the
// channel count and the rate are kept.
AudioEditorBuffer replacingRange(const AudioEditorBuffer& buffer, const StretchPlan& plan,
                                 const StretchedFrames& write);

} // namespace zorv::AudioEditorOps::detail
