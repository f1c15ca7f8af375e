#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/buffer/AudioEditorMonoSource.h"
#include "audio/buffer/FrameRange.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Pure editing operations over buffers: each takes a buffer (and usually a
// half-open frame range inside it) and returns a new buffer; nothing survives
// a call. Callers clamp their ranges first (AudioEditorBuffer::clampedRange);
// a range that still reaches outside the buffer is cut to it here, so a stray
// range can never address a sample that is not there.
//
// Operations that leave the samples as they are (an empty range, a factor of
// 1, a channel or rate conversion to what the buffer already has) return the
// buffer itself, sharing its storage. The others write every output sample
// once into fresh storage, spread over the cores where the buffer is large.
namespace zorv::AudioEditorOps {

// --- copy, insert, channels (AudioEditorOpsEdit.cpp) ---

// The frames of the range, same channel count and rate. The whole buffer
// shares its storage; an empty range gives a buffer without samples.
AudioEditorBuffer slice(const AudioEditorBuffer& buffer, FrameRange range);

// `inserted`, converted to the base buffer's channel count (not its rate: the
// caller converts that first), spliced in before `frame` (clamped into
// 0 ... frame count). Keeps the base buffer's channel count and rate.
AudioEditorBuffer inserting(const AudioEditorBuffer& buffer, const AudioEditorBuffer& inserted, int64_t frame);

// The buffer with `count` channels (at least 1): every output channel of a
// frame holds the mean of the frame's source channels. The same count
// returns the buffer unchanged.
AudioEditorBuffer withChannels(const AudioEditorBuffer& buffer, int64_t count);

// One channel: the left or right channel, or the mean of all channels.
// A buffer with fewer than 2 channels is returned unchanged.
AudioEditorBuffer mono(const AudioEditorBuffer& buffer, AudioEditorMonoSource source);

// --- level (AudioEditorOpsLevel.cpp) ---

// Every sample of the range times `factor` (multiplied in double precision).
AudioEditorBuffer scaled(const AudioEditorBuffer& buffer, FrameRange range, double factor);

// The largest absolute sample value in the range; 0 for an empty range.
float peak(const AudioEditorBuffer& buffer, FrameRange range);

// --- fades, silence, reverse (AudioEditorOpsFades.cpp) ---

// Quarter-sine fade over the range: frame i of n is multiplied by
// sin(i / max(1, n - 1) * pi / 2), so the first frame becomes silent.
AudioEditorBuffer fadeIn(const AudioEditorBuffer& buffer, FrameRange range);
// The mirror image: the first frame is kept, the last becomes silent.
AudioEditorBuffer fadeOut(const AudioEditorBuffer& buffer, FrameRange range);
AudioEditorBuffer silenced(const AudioEditorBuffer& buffer, FrameRange range);
// The range's frames in reverse order, channels inside a frame kept in order.
AudioEditorBuffer reversed(const AudioEditorBuffer& buffer, FrameRange range);

// Linear fades at both ends of the whole buffer (a slice about to be saved):
// a fade-in over the first `fadeInFrames` and a fade-out over the last
// `fadeOutFrames` (each at most the frame count; both factors apply where
// they overlap). Both 0 returns the buffer unchanged.
AudioEditorBuffer sliceFaded(const AudioEditorBuffer& buffer, int64_t fadeInFrames, int64_t fadeOutFrames);

// The shape shared by fadeIn, fadeOut and silenced, for callers that apply
// one of them to a selection.
using RangeOperation = AudioEditorBuffer (*)(const AudioEditorBuffer&, FrameRange);

// --- sample-rate conversion (AudioEditorOpsResample.cpp) ---

// The buffer converted to `newRate` hertz: round(frames * new / old) frames
// (at least 1), every channel band-limited on its own core, falling back to
// the cubic interpolation when no converter can be set up. The same rate,
// or fewer than 2 frames, returns the buffer unchanged. Rates below 1 count
// as 1. Throws std::length_error when the result could not be addressed.
AudioEditorBuffer withSampleRate(const AudioEditorBuffer& buffer, int64_t newRate);

// One channel converted by the band-limited converter into exactly `count`
// frames; nothing when count is not positive, the input is empty or the
// converter cannot be set up.
std::optional<std::vector<float>> bandLimited(std::span<const float> channel, double fromRate, double toRate,
                                              int64_t count);

// One channel converted by Catmull-Rom interpolation, reading `step` source
// samples per output sample; max(1, round(n / step)) samples. Fewer than 2
// samples, or a step that is not a positive finite number, returns the input.
std::vector<float> resampled(std::span<const float> channel, double step);

// The per-channel worker behind withSampleRate and the pitch step of the
// clean stretch: every channel converted by bandLimited (or, when that
// answers nothing, by resampled with `fallbackStep`), one channel per
// concurrent iteration.
std::vector<std::vector<float>> resampledChannels(const std::vector<std::span<const float>>& channels,
                                                  double fromRate, double toRate, int64_t count,
                                                  double fallbackStep);

} // namespace zorv::AudioEditorOps
