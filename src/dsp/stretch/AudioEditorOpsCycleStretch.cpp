#include "dsp/stretch/AudioEditorOpsStretch.h"
#include "dsp/stretch/StretchPlan.h"

#include <algorithm>
#include <cmath>

namespace zorv::AudioEditorOps {

namespace {

struct CycleShape {
    int64_t length = 0;    // L: frames per cycle
    int64_t crossfade = 0; // X: frames a cycle fades in over the previous one's fade-out
    int64_t step = 0;      // H = L - X: output frames between cycle starts
};

CycleShape cycleShape(int64_t cycle, int64_t frames)
{
    CycleShape shape;
    shape.length = std::max<int64_t>(8, std::min(frames, std::clamp<int64_t>(cycle, 50, 8000)));
    const int64_t quarter = std::llround(0.25 * static_cast<double>(shape.length));
    shape.crossfade = std::max<int64_t>(1, std::min(shape.length / 2, quarter));
    shape.step = shape.length - shape.crossfade;
    return shape;
}

// The weight of frame j of a cycle: a linear fade-in over the first X frames
// (not in the first cycle, which has nothing to fade over) and a fade-out over
// the last X, so that overlapping fades sum to 1.
float cycleWeight(const CycleShape& shape, int64_t j, bool first)
{
    const auto x = static_cast<float>(shape.crossfade);
    if (!first && j < shape.crossfade)
        return (static_cast<float>(j) + 0.5f) / x;
    if (j >= shape.step)
        return (x - static_cast<float>(j - shape.step) - 0.5f) / x;
    return 1.0f;
}

// Reads the range (`in` at its first frame, `frames` long) at a fractional
// frame position: linear interpolation between neighbours, silence outside.
class RangeReader {
public:
    RangeReader(const float* in, int64_t frames, int64_t channels) : in_(in), frames_(frames), channels_(channels) {}

    // Adds weight times every channel at position x to the frame at `out`.
    void addFrame(double x, float weight, float* out) const
    {
        if (!(x >= 0.0) || x > static_cast<double>(frames_ - 1))
            return;
        const auto i = static_cast<int64_t>(x);
        const auto f = static_cast<float>(x - static_cast<double>(i));
        const float* a = in_ + i * channels_;
        for (int64_t c = 0; c < channels_; ++c) {
            const float value = f == 0.0f ? a[c] : a[c] * (1.0f - f) + a[c + channels_] * f;
            out[c] += value * weight;
        }
    }

private:
    const float* in_;
    int64_t frames_;
    int64_t channels_;
};

} // namespace

AudioEditorBuffer timeStretched(const AudioEditorBuffer& buffer, FrameRange range, int64_t timePercent,
                                int64_t cycle, int64_t semitones, int64_t cents)
{
    const std::optional<detail::StretchPlan> plan = detail::stretchPlan(buffer, range, timePercent, semitones, cents);
    if (!plan)
        return buffer;
    const int64_t channels = buffer.channels;
    const CycleShape shape = cycleShape(cycle, plan->frames);
    const RangeReader reader(buffer.samples().data() + plan->range.lower * channels, plan->frames, channels);
    const int64_t outFrames = plan->outFrames;

    return detail::replacingRange(buffer, *plan, [&](float* out) {
        std::fill(out, out + outFrames * channels, 0.0f);
        for (int64_t k = 0; k * shape.step < outFrames; ++k) {
            const int64_t start = k * shape.step;
            const double position = static_cast<double>(start) / plan->time;
            if (!(position < static_cast<double>(plan->frames)))
                break; // every later cycle starts further on in the input
            const int64_t end = std::min(shape.length, outFrames - start);
            for (int64_t j = 0; j < end; ++j)
                reader.addFrame(position + static_cast<double>(j) * plan->ratio, cycleWeight(shape, j, k == 0),
                                out + (start + j) * channels);
        }
    });
}

} // namespace zorv::AudioEditorOps
