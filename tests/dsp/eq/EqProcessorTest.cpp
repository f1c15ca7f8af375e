#include "dsp/eq/EqProcessor.h"

#include "support/allocation/AllocationCounter.h"
#include "EqTestSignals.h"
#include "dsp/eq/EqResponse.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <random>

using namespace zorv;
using namespace zorv::test;

namespace {

// A processor started at `settings` (the equaliser on), as playback starts one.
EqProcessor& started(EqProcessor& p, const EqSettings& settings, bool on = true)
{
    p.setTargets(EqTargets(settings, on));
    p.reset();
    return p;
}

EqSettings busySettings()
{
    EqSettings s;
    s.gainDb = -2;
    s.lowCut = {true, 40};
    s.highCut = {true, 12000};
    s.bands[0] = {true, 120, 4, 0.707};
    s.bands[1] = {true, 300, -5, 2};
    s.bands[2] = {true, 2000, 3, 0.5};
    s.bands[3] = {true, 6000, 3, 0.707};
    return s;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

} // namespace

// The reference figure: +6 dB at 1 kHz, Q 1, heard at 48 kHz.
TEST(EqProcessor, SixDbPeakMeasuresSixDbOnASine)
{
    EqSettings s;
    s.bands[2] = {true, 1000, 6, 1};
    EqProcessor p(48000, 1);
    started(p, s);
    const std::vector<float> in = sine(1000, 48000, 48000);
    std::vector<float> out = in;
    p.process(out.data(), 48000);
    EXPECT_NEAR(gainDb(in, out, 24000, 48000), 6.0, 0.01);
}

// What the panel draws is what is heard: sines through the whole chain
// measure the response curve.
TEST(EqProcessor, MatchesTheResponseCurve)
{
    const EqSettings s = busySettings();
    for (double hz : {60.0, 250.0, 1000.0, 5000.0, 15000.0}) {
        EqProcessor p(48000, 2);
        started(p, s);
        const std::vector<float> in = sine(hz, 48000, 48000, 2);
        std::vector<float> out = in;
        p.process(out.data(), 48000);
        const double expected = EqResponse::totalDb(s, hz, 48000);
        EXPECT_NEAR(gainDb(in, out, 24000, 48000, 2, 0), expected, 0.02) << hz;
        EXPECT_NEAR(gainDb(in, out, 24000, 48000, 2, 1), expected, 0.02) << hz;
    }
}

TEST(EqProcessor, AnEqualiserThatIsOffIsBitTransparent)
{
    std::vector<float> in = noise(4000);
    // Values a filter could not pass unchanged: a NaN payload, a denormal, -0, infinity.
    in[10] = std::bit_cast<float>(0x7f801234u); // signalling: any arithmetic would quieten it
    in[11] = std::numeric_limits<float>::denorm_min();
    in[12] = -0.0f;
    in[13] = std::numeric_limits<float>::infinity();

    struct Case {
        const char* what;
        EqSettings settings;
        bool on;
    };
    const Case cases[] = {
        {"switched off", busySettings(), false},
        {"on but transparent", EqSettings(), true},
    };
    for (const Case& c : cases) {
        EqProcessor p(44100, 2);
        started(p, c.settings, c.on);
        EXPECT_FALSE(p.isActive()) << c.what;
        std::vector<float> out = in;
        p.process(out.data(), 2000);
        EXPECT_TRUE(sameBits(in, out)) << c.what;
    }
    EqProcessor fresh(44100, 2);
    std::vector<float> out = in;
    fresh.process(out.data(), 2000);
    EXPECT_TRUE(sameBits(in, out)) << "a processor given no targets";
}

TEST(EqProcessor, RatesUpTo1000HzDesignFor44100)
{
    const std::vector<float> in = noise(3000);
    EqProcessor reference(44100, 1);
    started(reference, busySettings());
    std::vector<float> expected = in;
    reference.process(expected.data(), 3000);

    for (double rate : {0.0, 500.0, 1000.0, -8000.0, std::numeric_limits<double>::quiet_NaN()}) {
        EqProcessor p(rate, 1);
        EXPECT_EQ(p.sampleRate(), 44100) << rate;
        started(p, busySettings());
        std::vector<float> out = in;
        p.process(out.data(), 3000);
        EXPECT_TRUE(sameBits(out, expected)) << rate;
    }
    EXPECT_EQ(EqProcessor(1000.5, 0).sampleRate(), 1000.5);
    EXPECT_EQ(EqProcessor(48000, 0).channels(), 1);
}

// However a stream is cut into calls, and whether it comes interleaved or as
// separate channel buffers, the result is the same to the bit: the glide
// steps keep their 16-frame rhythm across calls.
TEST(EqProcessor, ResultDoesNotDependOnHowTheStreamIsCut)
{
    constexpr int64_t frames = 20000;
    const std::vector<float> in = noise(frames * 2, 3);

    // Targets change at these frames, in the middle of glides and after them.
    EqSettings moved = busySettings();
    moved.bands[1].freqHz = 3000;
    moved.highCut.on = false;
    moved.lowCut.freqHz = 300;
    const std::vector<std::pair<int64_t, EqTargets>> changes{
        {0, EqTargets(busySettings(), true)},
        {700, EqTargets(moved, true)},
        {5003, EqTargets(moved, false)},
        {9100, EqTargets(busySettings(), true)},
    };

    auto runWith = [&](auto&& processChunk, std::mt19937* random) {
        EqProcessor p(48000, 2);
        p.setTargets(EqTargets(EqSettings(), true));
        p.reset();
        std::vector<float> out = in;
        std::size_t next = 0;
        int64_t f = 0;
        while (f < frames) {
            if (next < changes.size() && changes[next].first == f)
                p.setTargets(changes[next++].second);
            int64_t end = next < changes.size() ? changes[next].first : frames;
            if (random)
                end = std::min(end, f + std::uniform_int_distribution<int64_t>(1, 100)(*random));
            processChunk(p, out, f, end - f);
            f = end;
        }
        return out;
    };
    auto interleaved = [](EqProcessor& p, std::vector<float>& out, int64_t first, int64_t n) {
        p.process(out.data() + first * 2, n);
    };
    auto planar = [](EqProcessor& p, std::vector<float>& out, int64_t first, int64_t n) {
        std::vector<float> left(n), right(n);
        for (int64_t j = 0; j < n; ++j) {
            left[j] = out[(first + j) * 2];
            right[j] = out[(first + j) * 2 + 1];
        }
        float* buffers[] = {left.data(), right.data()};
        p.processPlanar(buffers, 2, n);
        for (int64_t j = 0; j < n; ++j) {
            out[(first + j) * 2] = left[j];
            out[(first + j) * 2 + 1] = right[j];
        }
    };

    std::mt19937 random(5);
    const std::vector<float> whole = runWith(interleaved, nullptr);
    EXPECT_FALSE(sameBits(whole, in));
    EXPECT_TRUE(sameBits(runWith(interleaved, &random), whole)) << "interleaved, random chunks";
    EXPECT_TRUE(sameBits(runWith(planar, &random), whole)) << "planar, random chunks";
}

TEST(EqProcessor, PlanarFiltersOnlyTheBuffersItHas)
{
    EqProcessor stereo(48000, 2);
    started(stereo, busySettings());
    EqProcessor mono(48000, 1);
    started(mono, busySettings());

    const std::vector<float> in = noise(512);
    std::vector<float> left = in, expected = in;
    float* one[] = {left.data()};
    stereo.processPlanar(one, 1, 512); // a stereo processor given one buffer
    mono.process(expected.data(), 512);
    EXPECT_TRUE(sameBits(left, expected));

    EqProcessor narrow(48000, 1);
    started(narrow, busySettings());
    std::vector<float> a = in, b = in;
    float* two[] = {a.data(), b.data()};
    narrow.processPlanar(two, 2, 512); // a mono processor given two buffers
    EXPECT_TRUE(sameBits(a, expected));
    EXPECT_TRUE(sameBits(b, in)) << "the buffer beyond its channels is left alone";
}

// The render thread may call nothing that allocates: not the targets hand-over,
// not the glide steps, not the filtering in either layout.
TEST(EqProcessor, RealTimePathAllocatesNothing)
{
    EqProcessor p(48000, 2);
    started(p, EqSettings());
    std::vector<float> interleaved = noise(4096 * 2);
    std::vector<float> left = noise(4096, 1), right = noise(4096, 2);
    float* planar[] = {left.data(), right.data()};
    const EqTargets busy(busySettings(), true);
    const EqTargets off(busySettings(), false);

    AllocationCounter counter;
    p.setTargets(busy); // everything starts gliding
    p.process(interleaved.data(), 1000);
    p.processPlanar(planar, 2, 1000);
    p.setTargets(off);
    p.process(interleaved.data(), 4096);
    p.setTargets(busy);
    p.reset();
    p.processPlanar(planar, 2, 4096);
    const int64_t allocations = counter.stop();

    EXPECT_EQ(allocations, 0);
    // The counter does see allocations, so the zero above means something.
    AllocationCounter check;
    std::vector<double> probe(100);
    const int64_t seen = check.stop();
    EXPECT_GE(seen, 1);
    EXPECT_EQ(probe.size(), 100u);
}
