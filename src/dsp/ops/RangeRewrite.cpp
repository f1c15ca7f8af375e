/*
 * Builds a new sample buffer from an existing one in parallel, changing only the frames of one
 * range. Work is cut on frame boundaries; each piece copies the samples around the range and hands
 * its own share of the range to the caller's writer. A plain parallel copy shares the same
 * chunking.
 */
#include "dsp/ops/RangeRewrite.h"

#include "dsp/ops/ParallelChunks.h"

#include <algorithm>
#include <cstring>

namespace zorv::AudioEditorOps::detail {

int64_t framesPerChunk(int64_t channels)
{
    // Both limits keep the result at 1 or more, whatever the channel count; 2 channels give 524288
    // frames.
    return std::max<int64_t>(1, kSamplesPerChunk / std::max<int64_t>(1, channels));
}

FrameRange withinBuffer(const AudioEditorBuffer& buffer, FrameRange range)
{
    const int64_t frames = buffer.frameCount();
    // The upper end is clamped against the already clamped lower one, so a reversed range such as
    // 50 to 20 in 100 frames becomes the empty range 50 to 50.
    const int64_t lower = std::clamp<int64_t>(range.lower, 0, frames);
    return {lower, std::clamp<int64_t>(range.upper, lower, frames)};
}

namespace {

void copySamples(const float* from, int64_t count, float* to)
{
    // A piece lying wholly on one side of the range yields a negative count, which the cast to
    // size_t would turn into a huge one.
    if (count > 0)
        std::memcpy(to, from, static_cast<std::size_t>(count) * sizeof(float));
}

} // namespace

AudioEditorBuffer rewritten(const AudioEditorBuffer& source, FrameRange range, const FrameWriter& write)
{
    const int64_t channels = source.channels;
    const int64_t frames = source.frameCount();
    const int64_t total = source.sampleCount();
    const float* in = source.samples().data();
    SampleVector samples;
    samples.resize(static_cast<std::size_t>(total));
    float* out = samples.data();

    // Each piece copies what lies before and after the range and writes what
    // lies inside it, so every page of the output is first touched by the
    // core that fills it.
    forEachChunk(frames, framesPerChunk(channels), [&](int64_t begin, int64_t end) {
        // For a piece of 0 to 100 and a range of 40 to 60, this copies 0 to 40, writes 40 to 60
        // and copies 60 to 100.
        const int64_t headEnd = std::min(end, range.lower);
        copySamples(in + begin * channels, (headEnd - begin) * channels, out + begin * channels);
        const int64_t inBegin = std::max(begin, range.lower);
        const int64_t inEnd = std::min(end, range.upper);
        if (inBegin < inEnd)
            write(in, out, inBegin, inEnd);
        const int64_t tailBegin = std::max(begin, range.upper);
        copySamples(in + tailBegin * channels, (end - tailBegin) * channels, out + tailBegin * channels);
    });
    const int64_t whole = frames * channels;
    copySamples(in + whole, total - whole, out + whole);
    return AudioEditorBuffer(std::move(samples), channels, source.sampleRate);
}

void parallelCopy(const float* from, int64_t count, float* to)
{
    forEachChunk(count, kSamplesPerChunk, [&](int64_t begin, int64_t end) {
        copySamples(from + begin, end - begin, to + begin);
    });
}

} // namespace zorv::AudioEditorOps::detail
