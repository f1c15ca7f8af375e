#include "playback/RenderCycle.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>

namespace zorv {

namespace {

void writeSilence(float* out, int64_t frames, int64_t outChannels)
{
    std::fill_n(out, frames * outChannels, 0.0f);
}

struct Gains {
    float main = 1;
    float partner = 0;
    int64_t partnerFrame = 0;
};

// The loop crossfade at position p inside the zone that starts at U - X: the
// loop's end fades out while the frames just before the loop start fade in,
// so the zone's last frame is frame L - 1 alone and the wrap to L is seamless.
Gains crossfadeGains(const RenderState& state, int64_t p, int64_t zoneStart)
{
    Gains gains;
    if (p < zoneStart)
        return gains;
    const int64_t k = p - zoneStart;
    const float t = static_cast<float>(k + 1) / static_cast<float>(state.crossfade);
    if (state.equalPower) {
        const float angle = t * (std::numbers::pi_v<float> / 2);
        gains.partner = std::sin(angle);
        gains.main = std::cos(angle);
    } else {
        gains.partner = t;
        gains.main = 1 - t;
    }
    gains.partnerFrame = state.lower - state.crossfade + k;
    return gains;
}

// The linear fades at the range's edges. Held to 0 ... 1: a position before
// the range start (a start before the range, or a range moved while playing)
// would otherwise get a negative gain that grows with its distance.
float edgeFadeGain(const RenderState& state, int64_t p)
{
    float g = 1;
    if (p - state.lower < state.fadeIn)
        g = static_cast<float>(p - state.lower) / static_cast<float>(state.fadeIn);
    if (state.upper - 1 - p < state.fadeOut)
        g = g * static_cast<float>(state.upper - 1 - p) / static_cast<float>(state.fadeOut);
    return std::clamp(g, 0.0f, 1.0f);
}

// The frames of one cycle; returns whether a one-shot range ended in it.
bool renderFrames(RenderState& state, float* out, int64_t frames, int64_t outChannels)
{
    const int64_t L = state.lower, U = state.upper, C = state.channels;
    const int64_t zoneStart = state.loop && state.crossfade > 0 ? U - state.crossfade
                                                                : std::numeric_limits<int64_t>::max();
    const bool fades = state.fadeIn > 0 || state.fadeOut > 0;
    const float* samples = state.samples.samples().data();
    int64_t p = state.position;
    bool ended = false;
    for (int64_t i = 0; i < frames; ++i) {
        float* frame = out + i * outChannels;
        if (ended || (p >= U && !state.loop)) {
            ended = true;
            std::fill_n(frame, outChannels, 0.0f);
            continue;
        }
        if (p >= U)
            p = L;
        Gains gains = crossfadeGains(state, p, zoneStart);
        if (fades)
            gains.main *= edgeFadeGain(state, p);
        for (int64_t b = 0; b < outChannels; ++b) {
            const int64_t c = std::min(b, C - 1);
            float value = samples[p * C + c] * gains.main;
            if (gains.partner != 0)
                value += samples[gains.partnerFrame * C + c] * gains.partner;
            frame[b] = value;
        }
        ++p;
    }
    state.position = p;
    return ended;
}

void takePendingTargets(RenderShared& shared, RenderState& state)
{
    std::unique_lock lock(shared.eqPendingLock, std::try_to_lock);
    if (!lock.owns_lock() || !shared.eqPending)
        return; // busy: the targets are taken in a later cycle
    state.eq->setTargets(*shared.eqPending);
    state.eqTap = shared.eqPending->on;
    shared.eqPending.reset();
}

void tapRing(std::array<std::atomic<float>, RenderShared::ringSize>& ring, int64_t write, const float* out,
             int64_t frames, int64_t outChannels, bool stereo)
{
    for (int64_t j = 0; j < frames; ++j) {
        const float l = out[j * outChannels];
        const float r = stereo ? out[j * outChannels + 1] : l;
        ring[static_cast<std::size_t>((write + j) & RenderShared::ringMask)].store((l + r) * 0.5f,
                                                                                    std::memory_order_relaxed);
    }
}

// The live equaliser over the cycle's output, and the analyser tap around it.
void runEq(RenderShared& shared, RenderState& state, float* out, int64_t frames, int64_t outChannels)
{
    takePendingTargets(shared, state);
    EqProcessor& eq = *state.eq;
    // The processor is made for the stream's channel count; anything else is
    // left unfiltered rather than misread.
    const bool active = eq.isActive() && eq.channels() == outChannels;
    if ((!active && !state.eqTap) || outChannels < 1)
        return;
    const bool stereo = outChannels >= 2 && eq.channels() >= 2;
    const int64_t write = shared.analyzerWrite.load(std::memory_order_relaxed);
    if (state.eqTap)
        tapRing(shared.analyzerIn, write, out, frames, outChannels, stereo);
    if (active)
        eq.process(out, frames);
    if (state.eqTap) {
        tapRing(shared.analyzerOut, write, out, frames, outChannels, stereo);
        shared.analyzerWrite.store(write + frames, std::memory_order_relaxed);
    }
}

void reportPeak(RenderShared& shared, RenderState& state, const float* out, int64_t samples)
{
    float peak = state.peakCarry;
    for (int64_t i = 0; i < samples; ++i)
        peak = std::max(peak, std::fabs(out[i]));
    std::unique_lock lock(shared.peakLock, std::try_to_lock);
    if (lock.owns_lock()) {
        shared.peak = std::max(shared.peak, peak);
        state.peakCarry = 0;
    } else {
        state.peakCarry = peak; // handed over by a later cycle
    }
}

} // namespace

void renderCycle(RenderShared& shared, float* out, int64_t frames, int64_t outChannels)
{
    std::unique_lock lock(shared.stateLock, std::try_to_lock);
    if (!lock.owns_lock()) {
        writeSilence(out, frames, outChannels);
        return;
    }
    RenderState& state = shared.state;
    if (!state.playing || state.lower >= state.upper) {
        writeSilence(out, frames, outChannels);
        return;
    }
    const bool ended = renderFrames(state, out, frames, outChannels);
    if (state.eq)
        runEq(shared, state, out, frames, outChannels);
    reportPeak(shared, state, out, frames * outChannels);
    shared.position.store(state.position, std::memory_order_relaxed);
    if (ended) {
        state.playing = false;
        shared.finished.store(1, std::memory_order_relaxed);
    }
}

} // namespace zorv
