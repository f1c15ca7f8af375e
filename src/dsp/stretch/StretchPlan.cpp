/*
 * Turns stretch settings into a checked plan and splices the stretched frames into a new buffer.
 * stretchPlan settles the range and both lengths first. replacingRange then sizes the result from
 * that plan and lets the callback fill the middle.
 */
#include "dsp/stretch/StretchPlan.h"

#include "dsp/stretch/AudioEditorOpsStretch.h"
#include "dsp/ops/RangeRewrite.h"

#include <algorithm>
#include <cmath>

namespace zorv::AudioEditorOps {

double stretchPitchRatio(int64_t semitones, int64_t cents)
{
    const double s = static_cast<double>(std::clamp<int64_t>(semitones, -12, 12));
    const double c = static_cast<double>(std::clamp<int64_t>(cents, -100, 100));
    // Twelve semitones double the ratio: 12 with 0 cents gives 2.0, -12 gives 0.5.
    return std::pow(2.0, (c / 100.0 + s) / 12.0);
}

namespace detail {

std::optional<StretchPlan> stretchPlan(const AudioEditorBuffer& buffer, FrameRange range, int64_t timePercent,
                                       int64_t semitones, int64_t cents)
{
    StretchPlan plan;
    plan.range = withinBuffer(buffer, range);
    plan.frames = plan.range.count();
    if (plan.frames < 2)
        return std::nullopt;
    plan.time = static_cast<double>(std::clamp<int64_t>(timePercent, 25, 400)) / 100.0;
    plan.ratio = stretchPitchRatio(semitones, cents);
    // Exact comparison works: 100 percent is exactly 1.0, and so is 2 to the power 0, as when 1
    // semitone meets -100 cents.
    if (plan.time == 1.0 && plan.ratio == 1.0)
        return std::nullopt;
    plan.outFrames = std::max<int64_t>(1, std::llround(plan.time * static_cast<double>(plan.frames)));
    return plan;
}

AudioEditorBuffer replacingRange(const AudioEditorBuffer& buffer, const StretchPlan& plan,
                                 const StretchedFrames& write)
{
    const int64_t channels = buffer.channels;
    const int64_t head = plan.range.lower * channels;
    const int64_t middle = plan.outFrames * channels;
    // Counted in samples: 7 stereo samples with upper 3 leave a tail of 1.
    const int64_t tail = buffer.sampleCount() - plan.range.upper * channels;
    const float* in = buffer.samples().data();

    SampleVector samples;
    samples.resize(static_cast<std::size_t>(head + middle + tail));
    float* out = samples.data();
    parallelCopy(in, head, out);
    // Writing more than middle samples would pass the allocation's end when tail is 0.
    write(out + head);
    parallelCopy(in + plan.range.upper * channels, tail, out + head + middle);
    return AudioEditorBuffer(std::move(samples), channels, buffer.sampleRate);
}

} // namespace detail

} // namespace zorv::AudioEditorOps
