// The render function on its own: crossfades, fades, the one-shot end,
// channel mapping, the equaliser and analyser step and the busy-lock fallbacks.
#include "RenderTestSupport.h"

#include "support/allocation/AllocationCounter.h"
#include "dsp/eq/EqProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <numbers>

using namespace zorv;
using namespace zorv::test;

namespace {

// The loop 1000 ..< 2000 with a crossfade of 100 frames, rendered from 1895
// across the zone and the wrap; mono, so each output is a sample index mix.
std::vector<float> renderAcrossLoopEnd(bool equalPower)
{
    auto shared = playingState(indexBuffer(3000, 1),
                               {.lower = 1000, .upper = 2000, .position = 1895, .loop = true, .crossfade = 100,
                                .equalPower = equalPower});
    return renderOnce(*shared, 200, 1);
}

} // namespace

TEST(RenderCycle, LinearCrossfadeMixesTheLoopEndWithTheFramesBeforeTheStart)
{
    const std::vector<float> out = renderAcrossLoopEnd(false);
    // out[i] is position 1895 + i before the wrap.
    for (int64_t p = 1895; p < 1900; ++p)
        EXPECT_EQ(out[p - 1895], static_cast<float>(p)) << p;
    for (int64_t k = 0; k < 100; ++k) {
        const float t = static_cast<float>(k + 1) / 100.0f;
        const float expected = static_cast<float>(1900 + k) * (1 - t) + static_cast<float>(900 + k) * t;
        EXPECT_FLOAT_EQ(out[5 + k], expected) << "zone frame " << k;
    }
    EXPECT_EQ(out[5 + 99], 999.0f); // the last frame of the loop is frame 999 alone
    EXPECT_EQ(out[105], 1000.0f);   // and the wrap goes on seamlessly from the loop start
    EXPECT_EQ(out[106], 1001.0f);
}

TEST(RenderCycle, EqualPowerCrossfadeIsNearlyHalfPowerInTheMiddle)
{
    auto shared = playingState(constantBuffer(3000, 1, 1.0f),
                               {.lower = 1000, .upper = 2000, .position = 1900, .loop = true, .crossfade = 100,
                                .equalPower = true});
    // A constant 1 makes each output the sum of both gains.
    const std::vector<float> sums = renderOnce(*shared, 100, 1);
    auto indexShared = playingState(indexBuffer(3000, 1),
                                    {.lower = 1000, .upper = 2000, .position = 1900, .loop = true, .crossfade = 100,
                                     .equalPower = true});
    const std::vector<float> mixed = renderOnce(*indexShared, 100, 1);
    for (int64_t k : {0, 49, 99}) {
        const float t = static_cast<float>(k + 1) / 100.0f;
        const float partner = std::sin(t * std::numbers::pi_v<float> / 2);
        const float main = std::cos(t * std::numbers::pi_v<float> / 2);
        EXPECT_NEAR(mixed[k], static_cast<float>(1900 + k) * main + static_cast<float>(900 + k) * partner, 0.01) << k;
        EXPECT_NEAR(sums[k], main + partner, 1e-6) << k;
    }
    // k = 49: t = 0.5, both gains about 0.707.
    EXPECT_NEAR(sums[49], 2 * 0.70710678, 1e-5);
    EXPECT_NEAR(mixed[99], 999.0f, 1e-3);
}

TEST(RenderCycle, EdgeFadesSilenceTheEndsAndHalveTheMiddleOfTheirRamps)
{
    auto shared = playingState(constantBuffer(100, 1, 1.0f), {.lower = 0, .upper = 100, .fadeIn = 10, .fadeOut = 10});
    const std::vector<float> out = renderOnce(*shared, 100, 1);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[5], 0.5f);
    EXPECT_EQ(out[50], 1.0f);
    EXPECT_EQ(out[94], 0.5f);
    EXPECT_EQ(out[99], 0.0f);
}

TEST(RenderCycle, AFadeInNeverAmplifiesAPositionBeforeTheRangeStart)
{
    // Playing from 40 in a range that starts at 50: the fade-in ramp would give
    // 40 a gain of -1 and further frames ever larger ones.
    auto shared = playingState(constantBuffer(200, 1, 1.0f), {.lower = 50, .upper = 150, .position = 0, .fadeIn = 10});
    const std::vector<float> out = renderOnce(*shared, 60, 1);
    for (int64_t i = 0; i < 50; ++i)
        EXPECT_EQ(out[i], 0.0f) << i;
    EXPECT_EQ(out[55], 0.5f);
    EXPECT_EQ(out[59], 0.9f);
}

TEST(RenderCycle, AOneShotRangeEndsWithSilenceAndMarksItselfFinished)
{
    auto shared = playingState(constantBuffer(200, 2, 0.25f), {.lower = 0, .upper = 100, .position = 90});
    const std::vector<float> out = renderOnce(*shared, 32, 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], i < 20 ? 0.25f : 0.0f) << i;
    EXPECT_EQ(shared->finished.load(), 1);
    EXPECT_EQ(shared->position.load(), 100);
    EXPECT_FALSE(shared->state.playing);
    EXPECT_EQ(shared->peak, 0.25f);

    // Finished: later cycles are silence and leave the position where it was.
    const std::vector<float> after = renderOnce(*shared, 8, 2);
    EXPECT_EQ(after, std::vector<float>(16, 0.0f));
    EXPECT_EQ(shared->position.load(), 100);
}

TEST(RenderCycle, OutputChannelsTakeTheFirstSourceChannels)
{
    struct Case {
        int64_t sourceChannels, outChannels;
        std::vector<int64_t> sourceChannelOfOutput;
    };
    const Case cases[] = {
        {6, 2, {0, 1}}, // six channels: the first two are played
        {2, 2, {0, 1}},
        {1, 1, {0}},
        {1, 2, {0, 0}}, // a mono source on two outputs fills both
        {2, 1, {0}},
    };
    for (const Case& c : cases) {
        auto shared = playingState(indexBuffer(50, c.sourceChannels), {.lower = 10, .upper = 40, .position = 10});
        const std::vector<float> out = renderOnce(*shared, 4, c.outChannels);
        for (int64_t i = 0; i < 4; ++i)
            for (int64_t b = 0; b < c.outChannels; ++b)
                EXPECT_EQ(out[i * c.outChannels + b],
                          static_cast<float>((10 + i) * c.sourceChannels + c.sourceChannelOfOutput[b]))
                    << c.sourceChannels << " -> " << c.outChannels << " frame " << i << " out " << b;
    }
}

TEST(RenderCycle, NothingPlayingOrAnEmptyRangeIsSilenceThatAdvancesNothing)
{
    auto idle = playingState(constantBuffer(100, 1, 1.0f), {.lower = 0, .upper = 100, .position = 7});
    idle->state.playing = false;
    auto empty = playingState(constantBuffer(100, 1, 1.0f), {.lower = 60, .upper = 50, .position = 55});
    for (RenderShared* shared : {idle.get(), empty.get()}) {
        const int64_t before = shared->state.position;
        EXPECT_EQ(renderOnce(*shared, 16, 2), std::vector<float>(32, 0.0f));
        EXPECT_EQ(shared->state.position, before);
        EXPECT_EQ(shared->finished.load(), 0);
    }
}

TEST(RenderCycle, ABusyStateLockGivesSilenceWithoutAdvancing)
{
    auto shared = playingState(constantBuffer(100, 1, 1.0f), {.lower = 0, .upper = 100, .position = 10});
    shared->position = 10;
    {
        HeldElsewhere busy(shared->stateLock);
        EXPECT_EQ(renderOnce(*shared, 16, 2), std::vector<float>(32, 0.0f));
    }
    EXPECT_EQ(shared->state.position, 10);
    EXPECT_EQ(shared->position.load(), 10);
    // The cycle was dropped, not delayed: the next one starts at frame 10.
    renderOnce(*shared, 16, 1);
    EXPECT_EQ(shared->state.position, 26);
}

TEST(RenderCycle, ABusyPeakLockCarriesThePeakToTheNextCycle)
{
    SampleVector samples(200, 0.1f);
    samples[3] = -0.8f; // loud, in the first cycle only
    auto shared = playingState(AudioEditorBuffer(std::move(samples), 1, 48000), {.lower = 0, .upper = 200});
    {
        HeldElsewhere busy(shared->peakLock);
        renderOnce(*shared, 50, 1);
    }
    EXPECT_EQ(shared->peak, 0.0f);
    EXPECT_EQ(shared->state.peakCarry, 0.8f);
    renderOnce(*shared, 50, 1);
    EXPECT_EQ(shared->peak, 0.8f);
    EXPECT_EQ(shared->state.peakCarry, 0.0f);
}

TEST(RenderCycle, TheAnalyserTapRecordsTheMonoMixBeforeAndAfterTheEqualiser)
{
    SampleVector samples(2 * 300);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i % 2 == 0) ? 0.5f : -0.25f; // left 0.5, right -0.25
    auto shared = playingState(AudioEditorBuffer(std::move(samples), 2, 48000), {.lower = 0, .upper = 300});
    shared->state.eq = std::make_unique<EqProcessor>(48000, 2);
    EqSettings quieter;
    quieter.gainDb = -6.0205999132796239; // half the amplitude
    shared->eqPending = EqTargets(quieter, true);
    shared->analyzerWrite = RenderShared::ringSize - 10; // the ring wraps inside the cycle

    const std::vector<float> out = renderOnce(*shared, 64, 2);
    EXPECT_TRUE(shared->state.eqTap) << "the pending targets' switch turns the tap on";
    EXPECT_FALSE(shared->eqPending.has_value());
    EXPECT_EQ(shared->analyzerWrite.load(), RenderShared::ringSize - 10 + 64);
    for (int64_t j : {0, 9, 10, 63}) {
        const auto slot = static_cast<std::size_t>((RenderShared::ringSize - 10 + j) & RenderShared::ringMask);
        EXPECT_EQ(shared->analyzerIn[slot].load(), 0.125f) << j;
        EXPECT_FLOAT_EQ(shared->analyzerOut[slot].load(), (out[j * 2] + out[j * 2 + 1]) * 0.5f) << j;
    }
    // The gain glides from 0 dB towards -6 dB; by the end of the cycle it is
    // audibly lower, and left and right got the same gain.
    EXPECT_LT(out[63 * 2], 0.49f);
    EXPECT_FLOAT_EQ(out[63 * 2 + 1] / out[63 * 2], -0.5f);
}

TEST(RenderCycle, ATransparentEqualiserWithTheTapOffLeavesTheOutputAndRingsAlone)
{
    auto shared = playingState(constantBuffer(100, 2, 0.3f), {.lower = 0, .upper = 100});
    shared->state.eq = std::make_unique<EqProcessor>(48000, 2);
    shared->state.eq->reset();
    const std::vector<float> out = renderOnce(*shared, 20, 2);
    EXPECT_EQ(out, std::vector<float>(40, 0.3f));
    EXPECT_EQ(shared->analyzerWrite.load(), 0);
}

TEST(RenderCycle, ABusyPendingLockKeepsThePreviousTargets)
{
    auto shared = playingState(constantBuffer(100, 1, 0.3f), {.lower = 0, .upper = 100});
    shared->state.eq = std::make_unique<EqProcessor>(48000, 1);
    shared->eqPending = EqTargets(EqSettings(), true);
    {
        HeldElsewhere busy(shared->eqPendingLock);
        renderOnce(*shared, 10, 1);
    }
    EXPECT_FALSE(shared->state.eqTap);
    EXPECT_TRUE(shared->eqPending.has_value());
    renderOnce(*shared, 10, 1);
    EXPECT_TRUE(shared->state.eqTap);
    EXPECT_EQ(shared->analyzerWrite.load(), 10);
}

TEST(RenderCycle, ACycleAllocatesNothing)
{
    auto shared = playingState(indexBuffer(5000, 2),
                               {.lower = 1000, .upper = 2000, .position = 1900, .loop = true, .crossfade = 300,
                                .equalPower = true, .fadeIn = 20, .fadeOut = 20});
    shared->state.eq = std::make_unique<EqProcessor>(48000, 2);
    EqSettings settings;
    settings.lowCut = {true, 80};
    settings.bands[2] = {true, 1000, 6, 1};
    shared->eqPending = EqTargets(settings, true);
    std::vector<float> out(512 * 2);
    AllocationCounter counter;
    for (int cycle = 0; cycle < 8; ++cycle)
        renderCycle(*shared, out.data(), 512, 2);
    const int64_t allocations = counter.stop();
    EXPECT_EQ(allocations, 0);
}
