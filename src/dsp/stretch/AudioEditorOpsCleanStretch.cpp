/*
 * Stretches and pitch-shifts a range in separate steps on planar copies of its channels. The plan
 * fixes the range, the pitch ratio and the output length. Resampling applies the ratio and changes
 * the length on the way, then wsola brings the length to the plan's while keeping the pitch. The
 * result is interleaved again as the range's replacement.
 */
#include "dsp/ops/AudioEditorOps.h"
#include "dsp/stretch/AudioEditorOpsStretch.h"
#include "dsp/stretch/StretchPlan.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace zorv::AudioEditorOps {

namespace {

// The range's frames as one array per channel.
std::vector<std::vector<float>> planarRange(const AudioEditorBuffer& buffer, FrameRange range)
{
    const int64_t channels = buffer.channels;
    const float* in = buffer.samples().data() + range.lower * channels;
    std::vector<std::vector<float>> planar(static_cast<std::size_t>(channels),
                                           std::vector<float>(static_cast<std::size_t>(range.count())));
    for (int64_t f = 0; f < range.count(); ++f)
        for (int64_t c = 0; c < channels; ++c)
            planar[static_cast<std::size_t>(c)][static_cast<std::size_t>(f)] = in[f * channels + c];
    return planar;
}

// Every channel resampled from ratio * rate to rate, each on its own core: a
// ratio above 1 makes the channel shorter and higher.
std::vector<std::vector<float>> pitchShifted(const std::vector<std::vector<float>>& planar, double ratio,
                                             int64_t rate)
{
    const auto frames = static_cast<double>(planar.front().size());
    // Resampling divides the length by the ratio: 1000 frames at ratio 2 become 500.
    const int64_t count = std::max<int64_t>(1, std::llround(frames / ratio));
    const std::vector<std::span<const float>> views(planar.begin(), planar.end());
    const auto target = static_cast<double>(rate);
    // Treating the input as recorded at ratio times the rate raises its pitch by that ratio when
    // played at the rate.
    return resampledChannels(views, ratio * target, target, count, ratio);
}

} // namespace

AudioEditorBuffer cleanStretched(const AudioEditorBuffer& buffer, FrameRange range, int64_t timePercent,
                                 int64_t semitones, int64_t cents)
{
    const std::optional<detail::StretchPlan> plan = detail::stretchPlan(buffer, range, timePercent, semitones, cents);
    if (!plan)
        return buffer;
    const int64_t rate = std::max<int64_t>(1, buffer.sampleRate);
    std::vector<std::vector<float>> planar = planarRange(buffer, plan->range);
    if (plan->ratio != 1.0)
        planar = pitchShifted(planar, plan->ratio, rate);
    // Checked after the pitch shift, which may already give the planned length: 1000 frames at
    // ratio 0.5 become 2000, just what 200 percent needs, so wsola is skipped.
    if (static_cast<int64_t>(planar.front().size()) != plan->outFrames)
        planar = wsola(planar, plan->outFrames, rate);

    const int64_t channels = buffer.channels;
    return detail::replacingRange(buffer, *plan, [&](float* out) {
        for (int64_t c = 0; c < channels; ++c) {
            const std::vector<float>& channel = planar[static_cast<std::size_t>(c)];
            const int64_t available = std::min(plan->outFrames, static_cast<int64_t>(channel.size()));
            for (int64_t f = 0; f < available; ++f)
                out[f * channels + c] = channel[static_cast<std::size_t>(f)];
            // Frames the channel cannot supply become silence, so every output frame is written.
            for (int64_t f = available; f < plan->outFrames; ++f)
                out[f * channels + c] = 0.0f;
        }
    });
}

} // namespace zorv::AudioEditorOps
