/*
 * Shapes a range of frames by gain, silence or reversal. The operations on a range cut it with
 * withinBuffer, return the source buffer when there is nothing to do, and otherwise give
 * detail::rewritten a function that computes output frames from their index alone, so it can work
 * on any piece. sliceFaded instead multiplies two linear ramps into a copy of the whole buffer,
 * one frame after another.
 */
#include "dsp/ops/AudioEditorOps.h"

#include "dsp/ops/RangeRewrite.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zorv::AudioEditorOps {

using detail::withinBuffer;

namespace {

// Multiplies every channel of frame f in the range by gain(f - range.lower),
// in double precision.
template <typename GainFn>
AudioEditorBuffer withFrameGain(const AudioEditorBuffer& buffer, FrameRange range, GainFn gain)
{
    const int64_t channels = buffer.channels;
    return detail::rewritten(buffer, range, [=](const float* in, float* out, int64_t begin, int64_t end) {
        for (int64_t f = begin; f < end; ++f) {
            const double g = gain(f - range.lower);
            for (int64_t i = f * channels; i < (f + 1) * channels; ++i)
                out[i] = static_cast<float>(static_cast<double>(in[i]) * g);
        }
    });
}

} // namespace

AudioEditorBuffer fadeIn(const AudioEditorBuffer& buffer, FrameRange range)
{
    const FrameRange r = withinBuffer(buffer, range);
    if (r.isEmpty())
        return buffer;
    // The lower bound of 1 avoids 0 / 0 for a single frame, which then gets gain 0. Five frames
    // get about 0, 0.38, 0.71, 0.92 and 1.
    const double last = static_cast<double>(std::max<int64_t>(1, r.count() - 1));
    return withFrameGain(buffer, r, [=](int64_t i) {
        return std::sin(static_cast<double>(i) / last * std::numbers::pi / 2.0);
    });
}

AudioEditorBuffer fadeOut(const AudioEditorBuffer& buffer, FrameRange range)
{
    const FrameRange r = withinBuffer(buffer, range);
    if (r.isEmpty())
        return buffer;
    const double last = static_cast<double>(std::max<int64_t>(1, r.count() - 1));
    return withFrameGain(buffer, r, [=](int64_t i) {
        // Frame i gets the gain fadeIn gives frame n - 1 - i. At the last frame i / last is
        // exactly 1, so the sine is exactly 0. A single frame keeps its full level.
        return std::sin((1.0 - static_cast<double>(i) / last) * std::numbers::pi / 2.0);
    });
}

AudioEditorBuffer silenced(const AudioEditorBuffer& buffer, FrameRange range)
{
    const FrameRange r = withinBuffer(buffer, range);
    if (r.isEmpty())
        return buffer;
    const int64_t channels = buffer.channels;
    return detail::rewritten(buffer, r, [=](const float*, float* out, int64_t begin, int64_t end) {
        std::fill(out + begin * channels, out + end * channels, 0.0f);
    });
}

AudioEditorBuffer reversed(const AudioEditorBuffer& buffer, FrameRange range)
{
    const FrameRange r = withinBuffer(buffer, range);
    if (r.count() < 2)
        return buffer;
    const int64_t channels = buffer.channels;
    // Output frame f takes source frame lower + upper - 1 - f: the same as
    // swapping the pairs in place, but each output sample is written once.
    return detail::rewritten(buffer, r, [=](const float* in, float* out, int64_t begin, int64_t end) {
        for (int64_t f = begin; f < end; ++f) {
            // With lower 2 and upper 6, output frame 2 reads frame 5 and output frame 5 reads
            // frame 2.
            const float* from = in + (r.lower + r.upper - 1 - f) * channels;
            std::copy(from, from + channels, out + f * channels);
        }
    });
}

AudioEditorBuffer sliceFaded(const AudioEditorBuffer& buffer, int64_t fadeInFrames, int64_t fadeOutFrames)
{
    const int64_t frames = buffer.frameCount();
    // The clamp keeps both loops below inside the buffer, and a negative length counts as no fade.
    const int64_t fi = std::clamp<int64_t>(fadeInFrames, 0, frames);
    const int64_t fo = std::clamp<int64_t>(fadeOutFrames, 0, frames);
    if (fi == 0 && fo == 0)
        return buffer;
    const int64_t channels = buffer.channels;
    AudioEditorBuffer result = buffer;
    float* samples = result.mutableSamples().data();
    // Gains in single precision: f / fi rising from frame 0, times r / fo
    // falling to the last frame (r frames after f).
    auto fadeFrame = [&](int64_t f) {
        // With fo = 4 the last four frames get 3/4, 2/4, 1/4 and 0, and the frame before them has
        // r = 4 and is left alone.
        const int64_t r = frames - 1 - f;
        float gain = 1.0f;
        if (f < fi)
            gain = static_cast<float>(f) / static_cast<float>(fi);
        if (r < fo)
            gain *= static_cast<float>(r) / static_cast<float>(fo);
        for (int64_t i = f * channels; i < (f + 1) * channels; ++i)
            samples[i] *= gain;
    };
    for (int64_t f = 0; f < fi; ++f)
        fadeFrame(f);
    // Starting no earlier than fi keeps the overlap from being multiplied twice, because fadeFrame
    // works in place and already applies both factors. With 10 frames and both fades 6 long, this
    // loop starts at 6, not 4.
    for (int64_t f = std::max(frames - fo, fi); f < frames; ++f)
        fadeFrame(f);
    return result;
}

} // namespace zorv::AudioEditorOps
