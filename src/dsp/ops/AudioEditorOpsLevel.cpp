/*
 * Scales a range of samples and measures its peak. Both cut the range to the buffer first and then
 * treat it as a flat run of samples, since neither result depends on which channel a sample
 * belongs to.
 */
#include "dsp/ops/AudioEditorOps.h"

#include "dsp/ops/ParallelChunks.h"
#include "dsp/ops/RangeRewrite.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace zorv::AudioEditorOps {

using detail::withinBuffer;

AudioEditorBuffer scaled(const AudioEditorBuffer& buffer, FrameRange range, double factor)
{
    const FrameRange r = withinBuffer(buffer, range);
    // A factor of exactly 1 changes no sample (float -> double -> float is exact).
    if (r.isEmpty() || factor == 1.0)
        return buffer;
    const int64_t channels = buffer.channels;
    return detail::rewritten(buffer, r, [=](const float* in, float* out, int64_t begin, int64_t end) {
        for (int64_t i = begin * channels; i < end * channels; ++i)
            out[i] = static_cast<float>(static_cast<double>(in[i]) * factor);
    });
}

float peak(const AudioEditorBuffer& buffer, FrameRange range)
{
    const FrameRange r = withinBuffer(buffer, range);
    const int64_t channels = buffer.channels;
    const float* samples = buffer.samples().data() + r.lower * channels;
    std::mutex mutex;
    float result = 0.0f;
    forEachChunk(r.count() * channels, detail::kSamplesPerChunk, [&](int64_t begin, int64_t end) {
        float local = 0.0f;
        // A NaN sample compares false here, so local keeps its value.
        for (int64_t i = begin; i < end; ++i)
            local = std::max(local, std::fabs(samples[i]));
        // Each chunk locks once, after its scan. Taking a maximum gives the same result in
        // whatever order the chunks finish.
        std::lock_guard lock(mutex);
        result = std::max(result, local);
    });
    return result;
}

} // namespace zorv::AudioEditorOps
