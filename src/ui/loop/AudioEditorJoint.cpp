#include "ui/loop/AudioEditorJoint.h"

#include "editor/AudioEditorModel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <numbers>
#include <span>

namespace zorv {

namespace {

// FNV-1a over the bytes of each value: equal inputs give equal tokens, and
// any changed input changes the token (short of a collision).
int64_t changeToken(std::initializer_list<int64_t> values)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const int64_t value : values) {
        auto bits = static_cast<std::uint64_t>(value);
        for (int byte = 0; byte < 8; ++byte) {
            hash ^= bits & 0xFF;
            hash *= 1099511628211ull;
            bits >>= 8;
        }
    }
    return static_cast<int64_t>(hash);
}

SampleVector zeros(int64_t count)
{
    return SampleVector(static_cast<std::size_t>(std::max<int64_t>(0, count)), 0.0f);
}

} // namespace

int64_t AudioEditorJoint::halfFrames(int64_t sampleRate, double halfSeconds)
{
    const double product = static_cast<double>(sampleRate) * halfSeconds;
    // Truncated toward zero. A non-finite product, or one far beyond any real
    // half width (a broken sample rate), must not size the three buffers.
    const double capped = std::isfinite(product) ? std::clamp(product, 0.0, static_cast<double>(maxHalf)) : 0.0;
    return std::max(minHalf, static_cast<int64_t>(capped));
}

AudioEditorJoint::Gains AudioEditorJoint::crossfadeGains(int64_t k, int64_t fade, bool equalPower)
{
    const float t = static_cast<float>(k + 1) / static_cast<float>(fade);
    if (equalPower) {
        const float angle = t * std::numbers::pi_v<float> * 0.5f;
        return {std::sin(angle), std::cos(angle)};
    }
    return {t, 1.0f - t};
}

std::optional<AudioEditorJoint> AudioEditorJoint::make(const AudioEditorModel& model)
{
    const AudioEditorBuffer& audio = model.buffer.get();
    const std::optional<FrameRange> loop = model.shownLoop();
    const int64_t fade = model.loopCrossfadeFrames();
    const double halfSeconds = model.jointHalfSeconds.get();
    const bool equalPower = model.loopCrossfadeEqualPower.get();
    const int64_t generation = model.generation.get();
    if (!loop)
        return std::nullopt;
    return build({audio, *loop, fade, halfSeconds, equalPower, generation});
}

AudioEditorJoint AudioEditorJoint::build(const Inputs& in)
{
    const int64_t channels = std::max<int64_t>(1, in.audio.channels);
    const int64_t rate = std::max<int64_t>(1, in.audio.sampleRate);
    const int64_t frames = in.audio.sampleCount() / channels;
    const std::span<const float> s = in.audio.samples();
    const int64_t lower = in.loop.lower;
    const int64_t upper = in.loop.upper;
    const int64_t half = halfFrames(in.audio.sampleRate, in.halfSeconds);
    const int64_t fade = std::max<int64_t>(0, in.fade);
    const auto inFile = [frames](int64_t f) { return 0 <= f && f < frames; };
    const auto at = [channels](int64_t frame, int64_t c) { return static_cast<std::size_t>(frame * channels + c); };

    SampleVector joint = zeros(2 * half * channels);
    SampleVector unfaded = zeros(2 * half * channels);
    SampleVector continuation = zeros(2 * half * channels);

    // What lies before the loop start and after the loop end.
    for (int64_t i = 0; i < half; ++i) {
        for (int64_t c = 0; c < channels; ++c) {
            if (inFile(lower - half + i))
                continuation[at(i, c)] = s[at(lower - half + i, c)];
            if (inFile(upper + i))
                continuation[at(half + i, c)] = s[at(upper + i, c)];
        }
    }
    // The loop's end as heard: its last `fade` frames blend in the audio just
    // before the loop start, which is what playback jumps back next to.
    for (int64_t j = 0; j < half; ++j) {
        const int64_t f = upper - half + j;
        if (!inFile(f))
            continue;
        const bool faded = fade > 0 && f >= upper - fade;
        const Gains g = faded ? crossfadeGains(f - (upper - fade), fade, in.equalPower) : Gains{};
        const int64_t partner = lower - (upper - f);
        for (int64_t c = 0; c < channels; ++c) {
            const float e = s[at(f, c)];
            const float p = inFile(partner) ? s[at(partner, c)] : 0.0f;
            joint[at(j, c)] = faded ? p * g.in + g.out * e : e;
            unfaded[at(j, c)] = e;
        }
    }
    // The loop's start, unfaded.
    for (int64_t k = 0; k < half && lower + k < frames; ++k) {
        if (lower + k < 0)
            continue;
        for (int64_t c = 0; c < channels; ++c)
            joint[at(half + k, c)] = unfaded[at(half + k, c)] = s[at(lower + k, c)];
    }

    AudioEditorJoint result;
    result.buffer = AudioEditorBuffer(std::move(joint), channels, rate);
    if (fade > 0)
        result.original = AudioEditorBuffer(std::move(unfaded), channels, rate);
    result.continuation = AudioEditorBuffer(std::move(continuation), channels, rate);
    result.half = half;
    result.fade = fade;
    result.generation = changeToken({in.audioGeneration, lower, upper, fade, half, in.equalPower ? 1 : 0});
    return result;
}

} // namespace zorv
