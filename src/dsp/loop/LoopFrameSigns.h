#pragma once

#include "audio/buffer/AudioEditorBuffer.h"

#include <cstdint>
#include <optional>

namespace zorv::AudioEditorLoopFinder::detail {

// The sign of a frame is the sign of the sum of its channels: negative
// versus zero or positive.
bool isNegativeFrame(const AudioEditorBuffer& buffer, int64_t frame);

// Frames f - 1 and f differ in sign (1 <= f < frame count).
bool isSignChange(const AudioEditorBuffer& buffer, int64_t frame);

// Frame f - 1 is negative and f is not (1 <= f < frame count).
bool isRisingCrossing(const AudioEditorBuffer& buffer, int64_t frame);

// The rising crossing nearest to `frame` within `reach` frames, trying
// frame - r before frame + r for r = 0, 1, ... reach.
std::optional<int64_t> nearestRisingCrossing(const AudioEditorBuffer& buffer, int64_t frame, int64_t reach);

} // namespace zorv::AudioEditorLoopFinder::detail
