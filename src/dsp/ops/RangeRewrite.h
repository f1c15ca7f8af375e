#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/buffer/FrameRange.h"
#include "audio/buffer/SampleVector.h"

#include <cstdint>
#include <functional>

// Building blocks shared by the AudioEditorOps files (not used elsewhere).
namespace zorv::AudioEditorOps::detail {

// About 4 MB of samples per piece of parallel work: large enough that the
// hand-over costs nothing, small enough to keep every core busy to the end.
constexpr int64_t kSamplesPerChunk = int64_t{1} << 20;

// Frames per piece for a buffer of `channels` channels.
int64_t framesPerChunk(int64_t channels);

// The range cut to 0 ... frame count (possibly empty).
FrameRange withinBuffer(const AudioEditorBuffer& buffer, FrameRange range);

// Writes output frames [begin, end) of the rewritten range: `in` and `out`
// point at sample 0 of the source and of the output buffer.
using FrameWriter = std::function<void(const float* in, float* out, int64_t begin, int64_t end)>;

// A buffer like `source` (channels, rate, every sample outside `range`
// copied, a trailing partial frame included) whose frames inside `range` are
// written by `write`, piece by piece over the cores. Each output sample is
// written exactly once into fresh storage.
AudioEditorBuffer rewritten(const AudioEditorBuffer& source, FrameRange range, const FrameWriter& write);

// Copies `count` samples from `from` to `to`, over the cores when large.
void parallelCopy(const float* from, int64_t count, float* to);

} // namespace zorv::AudioEditorOps::detail
