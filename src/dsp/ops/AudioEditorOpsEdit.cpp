/*
 * Copies, splices and remixes interleaved audio into new buffers. The channel changes share one
 * path: withChannels and mono choose a function for a single frame, and remixed allocates the
 * result and runs that function over chunks of frames. Slicing and inserting are block copies
 * instead, and inserting first passes the added audio through withChannels so that both parts have
 * the same number of samples per frame.
 */
#include "dsp/ops/AudioEditorOps.h"

#include "dsp/ops/ParallelChunks.h"
#include "dsp/ops/RangeRewrite.h"

#include <algorithm>

namespace zorv::AudioEditorOps {

using detail::framesPerChunk;
using detail::parallelCopy;
using detail::withinBuffer;

AudioEditorBuffer slice(const AudioEditorBuffer& buffer, FrameRange range)
{
    const int64_t channels = std::max<int64_t>(1, buffer.channels);
    const int64_t rate = std::max<int64_t>(1, buffer.sampleRate);
    const FrameRange r = withinBuffer(buffer, range);
    // The source is shared only when neither channels nor rate had to be raised to 1: a buffer
    // with rate 0 is copied, so that the result carries rate 1.
    if (r.lower == 0 && r.upper * channels == buffer.sampleCount() && channels == buffer.channels
        && rate == buffer.sampleRate)
        return buffer;
    SampleVector samples;
    samples.resize(static_cast<std::size_t>(r.count() * channels));
    // Offsets count samples, not frames: frames 10 to 15 (exclusive) of a stereo buffer are 10
    // floats from index 20.
    parallelCopy(buffer.samples().data() + r.lower * channels, r.count() * channels, samples.data());
    return AudioEditorBuffer(std::move(samples), channels, rate);
}

namespace {

// Builds a buffer of `channels` channels and the source's frame count whose
// frame f is written by frame(in + f * source channels, out + f * channels).
template <typename FrameFn>
AudioEditorBuffer remixed(const AudioEditorBuffer& source, int64_t channels, FrameFn frame)
{
    const int64_t frames = source.frameCount();
    const int64_t sourceChannels = source.channels;
    const float* in = source.samples().data();
    SampleVector samples;
    samples.resize(static_cast<std::size_t>(frames * channels));
    float* out = samples.data();
    // Chunks are cut between frames and a frame writes only its own output slots, so the pieces
    // need no lock.
    forEachChunk(frames, framesPerChunk(sourceChannels), [&](int64_t begin, int64_t end) {
        for (int64_t f = begin; f < end; ++f)
            frame(in + f * sourceChannels, out + f * channels);
    });
    return AudioEditorBuffer(std::move(samples), channels, std::max<int64_t>(1, source.sampleRate));
}

// The mean of a frame's channels: summed in channel order, then scaled by
// 1 / channels, all in single precision.
float frameMean(const float* frame, int64_t channels, float scale)
{
    float sum = 0.0f;
    for (int64_t c = 0; c < channels; ++c)
        sum += frame[c];
    return sum * scale;
}

} // namespace

AudioEditorBuffer withChannels(const AudioEditorBuffer& buffer, int64_t count)
{
    count = std::max<int64_t>(1, count);
    // Without a source channel the scale below would divide by zero.
    if (count == buffer.channels || buffer.channels < 1)
        return buffer;
    const int64_t channels = buffer.channels;
    const float scale = 1.0f / static_cast<float>(channels);
    return remixed(buffer, count, [=](const float* in, float* out) {
        const float mean = frameMean(in, channels, scale);
        std::fill(out, out + count, mean);
    });
}

AudioEditorBuffer mono(const AudioEditorBuffer& buffer, AudioEditorMonoSource source)
{
    const int64_t channels = buffer.channels;
    // The right case reads in[1], which exists only from two channels up.
    if (channels < 2)
        return buffer;
    switch (source) {
    case AudioEditorMonoSource::left:
        return remixed(buffer, 1, [](const float* in, float* out) { *out = in[0]; });
    case AudioEditorMonoSource::right:
        return remixed(buffer, 1, [](const float* in, float* out) { *out = in[1]; });
    case AudioEditorMonoSource::mix:
        break;
    }
    const float scale = 1.0f / static_cast<float>(channels);
    return remixed(buffer, 1, [=](const float* in, float* out) { *out = frameMean(in, channels, scale); });
}

AudioEditorBuffer inserting(const AudioEditorBuffer& buffer, const AudioEditorBuffer& inserted, int64_t frame)
{
    const int64_t channels = buffer.channels;
    const AudioEditorBuffer matched = withChannels(inserted, channels);
    // Clamping in frames before multiplying keeps the splice between two frames. A negative frame
    // prepends, and one past the end appends.
    const int64_t at = std::clamp<int64_t>(frame, 0, buffer.frameCount()) * channels;
    const int64_t added = matched.frameCount() * channels;
    const int64_t total = buffer.sampleCount();
    const float* base = buffer.samples().data();

    SampleVector samples;
    samples.resize(static_cast<std::size_t>(total + added));
    // The three copies fill the result without gap or overlap: with total 10, at 6 and added 4,
    // they write samples 0 to 5, 6 to 9 and 10 to 13.
    parallelCopy(base, at, samples.data());
    parallelCopy(matched.samples().data(), added, samples.data() + at);
    parallelCopy(base + at, total - at, samples.data() + at + added);
    return AudioEditorBuffer(std::move(samples), channels, buffer.sampleRate);
}

} // namespace zorv::AudioEditorOps
