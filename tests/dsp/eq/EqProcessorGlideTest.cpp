#include "dsp/eq/EqProcessor.h"

#include "EqTestSignals.h"
#include "audio/buffer/Decibel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace zorv;
using namespace zorv::test;

namespace {

constexpr double rate = 48000;

EqProcessor& started(EqProcessor& p, const EqSettings& settings, bool on = true)
{
    p.setTargets(EqTargets(settings, on));
    p.reset();
    return p;
}

std::vector<float> processed(EqProcessor& p, std::vector<float> x)
{
    p.process(x.data(), static_cast<int64_t>(x.size()) / p.channels());
    return x;
}

bool sameBits(const float* a, const float* b, std::size_t n)
{
    return n == 0 || std::memcmp(a, b, n * sizeof(float)) == 0;
}

double maxDifference(const std::vector<float>& a, const std::vector<float>& b, std::size_t first)
{
    double m = 0;
    for (std::size_t i = first; i < a.size(); ++i)
        m = std::max(m, std::abs(double(a[i]) - b[i]));
    return m;
}

} // namespace

// The output gain is the one glide the output shows sample by sample: with
// every section bypassed, an input of 1 comes out as the gain of the moment.
TEST(EqProcessorGlide, OutputGainGlidesWithAFiveMillisecondTimeConstant)
{
    EqProcessor p(rate, 1);
    started(p, EqSettings());
    EqSettings loud;
    loud.gainDb = 6;
    p.setTargets(EqTargets(loud, true));
    const std::vector<float> out = processed(p, std::vector<float>(16 * 200, 1.0f));

    for (std::size_t step = 0; step < 200; ++step) {
        for (std::size_t j = 1; j < 16; ++j)
            ASSERT_EQ(out[step * 16 + j], out[step * 16]) << "one gain per 16-frame step";
        if (step > 0) {
            ASSERT_GE(out[step * 16], out[(step - 1) * 16]);
        }
    }
    // 15 steps of 16 frames are 5 ms at 48 kHz: one time constant.
    const double afterOneTau = 6 * (1 - std::exp(-1.0));
    EXPECT_NEAR(out[14 * 16], dbToGain(afterOneTau), 1e-6);
    // The gain lands exactly on its target once within 0.005 dB of it: at the
    // first step n with 6 e^(-n/15) < 0.005.
    const auto landing = static_cast<std::size_t>(std::floor(15 * std::log(6 / 0.005))) + 1;
    const auto target = static_cast<float>(dbToGain(6));
    EXPECT_LT(out[(landing - 2) * 16], target);
    EXPECT_EQ(out[(landing - 1) * 16], target);
    EXPECT_EQ(out.back(), target);

    // Back to 0 dB: it glides down, lands on 1 and the processor falls idle.
    p.setTargets(EqTargets(EqSettings(), true));
    const std::vector<float> back = processed(p, std::vector<float>(16 * 200, 1.0f));
    EXPECT_GT(back[0], 1.0f);
    EXPECT_EQ(back.back(), 1.0f);
    EXPECT_FALSE(p.isActive());
}

// Switching any part on glides into it (no jump in the first frames) and
// ends where a processor started at the new settings is; switching it off
// again glides out and ends bypassed, bit-transparent.
TEST(EqProcessorGlide, SwitchesGlideInAndGlideOutToBypass)
{
    struct Case {
        const char* what;
        EqSettings from;
        bool fromOn;
        EqSettings to;
    };
    EqSettings band, lowCut, highCut, gain, all;
    band.bands[2] = {true, 1000, 12, 1};
    lowCut.lowCut = {true, 200};
    highCut.highCut = {true, 1000};
    gain.gainDb = -6;
    all = band;
    all.lowCut = lowCut.lowCut;
    all.gainDb = -3;
    const Case cases[] = {
        {"a band", EqSettings(), true, band},
        {"the low cut", EqSettings(), true, lowCut},
        {"the high cut", EqSettings(), true, highCut},
        {"the output gain", EqSettings(), true, gain},
        {"the master switch", all, false, all},
    };

    constexpr int64_t frames = 24000;
    const std::vector<float> in = noise(frames * 2, 9);
    for (const Case& c : cases) {
        EqProcessor p(rate, 2);
        started(p, c.from, c.fromOn);
        ASSERT_FALSE(p.isActive()) << c.what;
        p.setTargets(EqTargets(c.to, true));
        EXPECT_TRUE(p.isActive()) << c.what;
        const std::vector<float> out = processed(p, in);

        std::vector<float> firstIn(in.begin(), in.begin() + 32), firstOut(out.begin(), out.begin() + 32);
        std::vector<float> diff(32);
        for (std::size_t i = 0; i < 32; ++i)
            diff[i] = firstOut[i] - firstIn[i];
        EXPECT_LT(rms(diff, 0, 32), 0.1 * rms(firstIn, 0, 32)) << c.what << ": no jump when switched on";

        EqProcessor jumped(rate, 2);
        started(jumped, c.to);
        EXPECT_LT(maxDifference(out, processed(jumped, in), frames), 1e-4) << c.what << ": reaches its target";

        p.setTargets(EqTargets(c.from, c.fromOn));
        const std::vector<float> off = processed(p, in);
        EXPECT_FALSE(p.isActive()) << c.what;
        EXPECT_FALSE(sameBits(off.data(), in.data(), 32)) << c.what << ": glides out";
        EXPECT_TRUE(sameBits(off.data() + frames, in.data() + frames, frames)) << c.what << ": ends bypassed";
    }
}

// A band that is off (bypassed) takes a new frequency and Q at once, so
// switching it on later fades it in at its new shape instead of sweeping
// from the old one: it then behaves exactly like a fresh processor.
TEST(EqProcessorGlide, SilentBandTakesItsNewShapeAtOnce)
{
    const std::vector<float> in = noise(4800, 4);
    EqSettings oldShape, newShapeOff, newShapeOn;
    oldShape.bands[2] = {true, 500, 12, 1};
    newShapeOff.bands[2] = {false, 4000, 12, 3};
    newShapeOn.bands[2] = {true, 4000, 12, 3};

    EqProcessor used(rate, 1);
    started(used, EqSettings());
    used.setTargets(EqTargets(oldShape, true));
    processed(used, noise(24000, 1));
    used.setTargets(EqTargets(EqSettings(), true)); // off: glides to 0 dB
    processed(used, noise(24000, 2));
    ASSERT_FALSE(used.isActive());
    used.setTargets(EqTargets(newShapeOff, true));
    used.setTargets(EqTargets(newShapeOn, true));

    EqProcessor fresh(rate, 1);
    started(fresh, newShapeOff);
    fresh.setTargets(EqTargets(newShapeOn, true));

    const std::vector<float> a = processed(used, in), b = processed(fresh, in);
    EXPECT_TRUE(sameBits(a.data(), b.data(), a.size()));
}

// The high cut switched on from silence jumps to its frequency (no sweep down
// from 16 kHz) and fades in through its mix.
TEST(EqProcessorGlide, HighCutJumpsToItsFrequencyAndFadesIn)
{
    EqSettings on1k;
    on1k.highCut = {true, 1000};
    EqSettings off1k;
    off1k.highCut = {false, 1000};
    const std::vector<float> in = sine(8000, rate, 9600);

    EqProcessor fromDefault(rate, 1);
    started(fromDefault, EqSettings());
    fromDefault.setTargets(EqTargets(on1k, true));
    EqProcessor from1k(rate, 1);
    started(from1k, off1k);
    from1k.setTargets(EqTargets(on1k, true));

    const std::vector<float> out = processed(fromDefault, in);
    const std::vector<float> same = processed(from1k, in);
    EXPECT_TRUE(sameBits(out.data(), same.data(), out.size()));

    // 48-frame blocks hold whole periods of the 8 kHz sine.
    double previous = 1e9;
    for (int64_t block = 0; block < 40; ++block) {
        const double level = gainDb(in, out, block * 48, block * 48 + 48);
        if (block == 0) {
            EXPECT_GT(level, -2.0) << "fades in rather than cutting at once";
        }
        EXPECT_LT(level, previous + 0.01) << block;
        previous = level;
    }
    EXPECT_LT(gainDb(in, out, 4800, 9600), -50);
}

TEST(EqProcessorGlide, HighCutIsDesignedWithin20HzTo20kHz)
{
    const std::vector<float> in = noise(2000, 6);
    auto withHighCut = [&](double hz) {
        EqSettings s;
        s.highCut = {true, hz};
        EqProcessor p(rate, 1);
        started(p, s);
        return processed(p, in);
    };
    const std::vector<float> at20 = withHighCut(20), at20k = withHighCut(20000);
    EXPECT_TRUE(sameBits(withHighCut(10).data(), at20.data(), in.size()));
    EXPECT_TRUE(sameBits(withHighCut(30000).data(), at20k.data(), in.size()));
    EXPECT_FALSE(sameBits(withHighCut(25).data(), at20.data(), in.size()));
}
