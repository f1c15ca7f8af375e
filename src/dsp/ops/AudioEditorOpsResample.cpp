#include "dsp/ops/AudioEditorOps.h"

#include "dsp/ops/ParallelChunks.h"
#include "dsp/ops/RangeRewrite.h"
#include "platform/numeric/SampleRateConverter.h"
#include "platform/threads/Dispatch.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zorv::AudioEditorOps {

namespace {

// Output lengths (frames of one channel) come from a ratio of user-supplied
// numbers; past this the result could not be held in memory (or even
// counted), so it is refused before anything is allocated.
constexpr double kMaxChannelLength = 4.0e12;

int64_t outputCount(double exact)
{
    if (!(exact <= kMaxChannelLength))
        throw std::length_error("The converted audio would be too large.");
    return std::max<int64_t>(1, std::llround(exact));
}

// Fills `planar` with the buffer's channels one after the other (channel c
// at c * frames), piece by piece over the cores, so that its fresh memory is
// first touched by many of them at once.
void deinterleave(const AudioEditorBuffer& buffer, SampleVector& planar)
{
    const int64_t channels = buffer.channels;
    const int64_t frames = buffer.frameCount();
    const float* in = buffer.samples().data();
    planar.resize(static_cast<std::size_t>(frames * channels));
    float* out = planar.data();
    forEachChunk(frames, detail::framesPerChunk(channels), [&](int64_t begin, int64_t end) {
        for (int64_t c = 0; c < channels; ++c)
            for (int64_t f = begin; f < end; ++f)
                out[c * frames + f] = in[f * channels + c];
    });
}

// Interleaves the channels into `samples` (resized to fit) over the first
// channel's length; a channel that came out shorter than the first adds
// silence past its end.
void interleave(const std::vector<std::vector<float>>& planar, SampleVector& samples)
{
    const int64_t channels = static_cast<int64_t>(planar.size());
    const int64_t frames = static_cast<int64_t>(planar.front().size());
    samples.resize(static_cast<std::size_t>(frames * channels));
    float* out = samples.data();
    forEachChunk(frames, detail::framesPerChunk(channels), [&](int64_t begin, int64_t end) {
        for (int64_t c = 0; c < channels; ++c) {
            const std::vector<float>& channel = planar[static_cast<std::size_t>(c)];
            const int64_t available = std::clamp<int64_t>(static_cast<int64_t>(channel.size()), begin, end);
            for (int64_t f = begin; f < available; ++f)
                out[f * channels + c] = channel[static_cast<std::size_t>(f)];
            for (int64_t f = available; f < end; ++f)
                out[f * channels + c] = 0.0f;
        }
    });
}

// The storage the channels are split into before conversion, sized so that
// the interleaved result can later be written into the same memory: first
// touching fresh memory can cost more than the conversion itself. It is
// reused only when it is at most an eighth larger than the result, because
// the result keeps the whole allocation for as long as it lives.
struct SplitStorage {
    SampleVector samples;
    bool reusable = false;

    SplitStorage(const AudioEditorBuffer& buffer, int64_t resultFrames)
    {
        // A mono buffer is read where it lies and needs no split.
        const int64_t channels = buffer.channels;
        const auto split = static_cast<std::size_t>(channels > 1 ? buffer.frameCount() * channels : 0);
        const auto result = static_cast<std::size_t>(resultFrames * channels);
        reusable = result >= split - split / 8;
        if (reusable)
            samples.reserve(std::max(split, result));
    }
};

// A view of each channel's samples: a mono buffer is read where it lies,
// other buffers are split into `storage` first.
std::vector<std::span<const float>> channelViews(const AudioEditorBuffer& buffer, SplitStorage& storage)
{
    const auto frames = static_cast<std::size_t>(buffer.frameCount());
    if (buffer.channels == 1)
        return {buffer.samples().first(frames)};
    deinterleave(buffer, storage.samples);
    std::vector<std::span<const float>> views;
    for (std::size_t c = 0; c < static_cast<std::size_t>(buffer.channels); ++c)
        views.push_back(std::span<const float>(storage.samples).subspan(c * frames, frames));
    return views;
}

} // namespace

AudioEditorBuffer withSampleRate(const AudioEditorBuffer& buffer, int64_t newRate)
{
    const int64_t frames = buffer.frameCount();
    if (newRate == buffer.sampleRate || frames < 2)
        return buffer;
    const int64_t oldRate = std::max<int64_t>(1, buffer.sampleRate);
    const int64_t rate = std::max<int64_t>(1, newRate);
    const double from = static_cast<double>(oldRate);
    const double to = static_cast<double>(rate);
    const int64_t count = outputCount(static_cast<double>(frames) * to / from);

    SplitStorage split(buffer, count);
    const std::vector<std::vector<float>> converted =
        resampledChannels(channelViews(buffer, split), from, to, count, from / to);
    SampleVector samples = split.reusable ? std::move(split.samples) : SampleVector();
    interleave(converted, samples);
    return AudioEditorBuffer(std::move(samples), buffer.channels, rate);
}

std::vector<std::vector<float>> resampledChannels(const std::vector<std::span<const float>>& channels,
                                                  double fromRate, double toRate, int64_t count, double fallbackStep)
{
    std::vector<std::vector<float>> results(channels.size());
    platform::concurrentPerform(channels.size(), [&](std::size_t c) {
        std::optional<std::vector<float>> converted = bandLimited(channels[c], fromRate, toRate, count);
        results[c] = converted ? std::move(*converted) : resampled(channels[c], fallbackStep);
    });
    return results;
}

std::optional<std::vector<float>> bandLimited(std::span<const float> channel, double fromRate, double toRate,
                                              int64_t count)
{
    if (count <= 0 || channel.empty())
        return std::nullopt;
    std::optional<std::vector<float>> converted = platform::SampleRateConverter::convert(
        channel, fromRate, toRate, static_cast<std::size_t>(count));
    if (converted)
        converted->resize(static_cast<std::size_t>(count), 0.0f);
    return converted;
}

std::vector<float> resampled(std::span<const float> channel, double step)
{
    const int64_t n = static_cast<int64_t>(channel.size());
    if (n < 2 || !(step > 0.0) || !std::isfinite(step))
        return {channel.begin(), channel.end()};
    const int64_t count = outputCount(static_cast<double>(n) / step);
    auto at = [&](int64_t i) { return channel[static_cast<std::size_t>(std::clamp<int64_t>(i, 0, n - 1))]; };

    std::vector<float> out(static_cast<std::size_t>(count));
    for (int64_t k = 0; k < count; ++k) {
        const double p = static_cast<double>(k) * step;
        const double whole = std::floor(p);
        const int64_t i = static_cast<int64_t>(whole);
        const float t = static_cast<float>(p - whole);
        const float ym1 = at(i - 1), y0 = at(i), y1 = at(i + 1), y2 = at(i + 2);
        // Catmull-Rom through the four neighbours, in single precision.
        const float c1 = 0.5f * (y1 - ym1);
        const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
        const float c3 = 1.5f * (y0 - y1) + 0.5f * (y2 - ym1);
        out[static_cast<std::size_t>(k)] = y0 + t * (c1 + t * (c2 + t * c3));
    }
    return out;
}

} // namespace zorv::AudioEditorOps
