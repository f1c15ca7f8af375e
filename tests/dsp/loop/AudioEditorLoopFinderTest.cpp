/*
 * Tests the search for seamless loops from the bottom up. First comes the mismatch measure,
 * compared with a slow reference, then the walk to sign changes, then the full analysis that
 * returns proposals, and last the scoring of many loop ends in one call. The signals are synthetic
 * with known periods, so good loop lengths are known beforehand. Ranges are half open and counted
 * in frames, and a frame sum of exactly 0 counts as positive throughout.
 */
#include "dsp/loop/AudioEditorLoopFinder.h"
#include "dsp/loop/LoopSearchRegion.h"

#include "dsp/ops/OpsTestBuffers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace zorv {
namespace {

using AudioEditorLoopFinder::Proposal;

// A steady tone whose period is exactly `period` frames, the same in every
// channel (channel c scaled by 1 / (c + 1)).
AudioEditorBuffer tone(int64_t frames, int64_t channels, int64_t period, float amplitude = 0.5f, int64_t rate = 44100)
{
    SampleVector samples(static_cast<std::size_t>(frames * channels));
    for (int64_t f = 0; f < frames; ++f) {
        // Reducing the frame number modulo the period before the sine makes each period repeat the
        // first one bit for bit, so loops of whole periods join without rounding differences.
        const double phase = 2.0 * std::numbers::pi * static_cast<double>(f % period) / static_cast<double>(period);
        for (int64_t c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(f * channels + c)] =
                amplitude * static_cast<float>(std::sin(phase)) / static_cast<float>(c + 1);
    }
    return AudioEditorBuffer(std::move(samples), channels, rate);
}

// Adds up the channels of one frame. Zero crossings are judged by the sign of this sum, not by any
// single channel, so opposite channels can cancel.
float frameSum(const AudioEditorBuffer& b, int64_t f)
{
    float sum = 0.0f;
    for (int64_t c = 0; c < b.channels; ++c)
        sum += b.sample(f, c);
    return sum;
}

// The measure written out the slow way, one window per end, in double.
std::vector<double> plainMismatch(const std::vector<float>& x, int64_t ch, int64_t s, int64_t lo, int64_t hi, int64_t w)
{
    const int64_t frames = static_cast<int64_t>(x.size()) / ch;
    // Frames outside the file read as silence, so an end window may hang over either edge of the
    // file.
    auto at = [&](int64_t f, int64_t c) { return f >= 0 && f < frames ? double(x[f * ch + c]) : 0.0; };
    std::vector<double> costs;
    for (int64_t e = lo; e <= hi; ++e) {
        double d = 0.0, sum = 0.0;
        // The window spans 2 * w frames, from s - w up to s + w - 1, so the joint lies between its
        // two middle frames.
        for (int64_t j = 0; j < 2 * w; ++j) {
            const int64_t f = s - w + j;
            // The weight is a triangle taken at half frames: for w = 2 it is 0.25, 0.75, 0.75,
            // 0.25. Where the start window leaves the file the weight is 0, so those frames add
            // neither difference nor energy, even if the end window has sound there.
            const double t = f >= 0 && f < frames ? 1.0 - std::abs(j + 0.5 - w) / w : 0.0;
            for (int64_t c = 0; c < ch; ++c) {
                const double a = at(f, c), b = at(e - w + j, c);
                d += t * (a - b) * (a - b);
                sum += t * (a * a + b * b);
            }
        }
        // Dividing by the energy makes the result independent of level. Equal windows give 0, and
        // inverted ones give (2a)^2 / (2a^2) = 2. The tiny lower bound prevents 0 / 0 when both
        // windows are silent.
        costs.push_back(d / std::max(1e-20, sum));
    }
    return costs;
}

TEST(AudioEditorLoopFinderMismatch, MatchesThePlainMeasureOnBothPaths)
{
    const std::vector<float> noise = test::valuesOf(test::noiseBuffer(3000, 2, 11));
    struct Case {
        const char* name;
        int64_t start, lo, hi, w;
    };
    // The edge cases really cross the edges: start 10 with w = 40 begins its window at frame -30,
    // and end 3020 reaches up to frame 3059 of a file with 3000 frames.
    const Case cases[] = {
        {"few ends (direct sums)", 1200, 1500, 1520, 40},
        {"many ends (transform)", 1200, 300, 2900, 40},
        {"start window cut by the file's start", 10, 100, 900, 40},
        {"end windows past the file's end", 500, 2800, 3020, 40},
        {"long window", 1500, 100, 2000, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto costs = AudioEditorLoopFinder::mismatch(noise, 2, c.start, c.lo, c.hi, c.w);
        ASSERT_TRUE(costs);
        const std::vector<double> expected = plainMismatch(noise, 2, c.start, c.lo, c.hi, c.w);
        ASSERT_EQ(costs->size(), expected.size());
        // The tolerance allows for rounding, since the reference sums in double and in a different
        // order from the measured code.
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR((*costs)[i], expected[i], 2e-4) << "end " << c.lo + int64_t(i);
    }
}

TEST(AudioEditorLoopFinderMismatch, IdenticalGivesZeroInvertedGivesTwo)
{
    // Noise, then the same noise, then the same noise inverted.
    const std::vector<float> noise = test::valuesOf(test::noiseBuffer(1000, 1, 3));
    std::vector<float> x = noise;
    x.insert(x.end(), noise.begin(), noise.end());
    for (const float v : noise)
        x.push_back(-v);
    const auto costs = AudioEditorLoopFinder::mismatch(x, 1, 500, 1400, 2600, 50);
    ASSERT_TRUE(costs);
    // Costs are indexed by end minus the first end asked for. End 1500 lies exactly one copy of
    // 1000 frames after start 500, so both windows hold the same noise; end 2500 is two copies on
    // and meets the inverted one.
    EXPECT_NEAR((*costs)[1500 - 1400], 0.0, 1e-5);
    EXPECT_NEAR((*costs)[2500 - 1400], 2.0, 1e-5);
    // For unrelated noise the cross term 2ab roughly averages out, leaving (a^2 + b^2) / (a^2 +
    // b^2), about 1. Chance correlation in a window of 100 frames calls for the wide tolerance.
    EXPECT_NEAR((*costs)[2000 - 1400], 1.0, 0.2); // unrelated stretch of noise
}

TEST(AudioEditorLoopFinderMismatch, NothingForSilentStartOrBadArguments)
{
    std::vector<float> x(4000, 0.0f);
    for (std::size_t i = 2000; i < x.size(); ++i)
        x[i] = (i % 7) * 0.1f;
    EXPECT_FALSE(AudioEditorLoopFinder::mismatch(x, 1, 500, 1000, 3000, 50)); // silence around the start
    EXPECT_FALSE(AudioEditorLoopFinder::mismatch(x, 1, 950, 2500, 3000, 50)); // only the tail of the window sounds
    // This call is the valid baseline. The calls after it change one argument each: no channels,
    // zero width, a first end beyond the last, a start equal to the frame count, and a negative
    // start. So the changed argument alone explains the empty result.
    EXPECT_TRUE(AudioEditorLoopFinder::mismatch(x, 1, 2500, 3000, 3100, 50));
    EXPECT_FALSE(AudioEditorLoopFinder::mismatch(x, 0, 2500, 3000, 3100, 50));
    EXPECT_FALSE(AudioEditorLoopFinder::mismatch(x, 1, 2500, 3000, 3100, 0));
    EXPECT_FALSE(AudioEditorLoopFinder::mismatch(x, 1, 2500, 3100, 3000, 50));
    EXPECT_FALSE(AudioEditorLoopFinder::mismatch(x, 1, 4000, 3000, 3100, 50));
    EXPECT_FALSE(AudioEditorLoopFinder::mismatch(x, 1, -1, 3000, 3100, 50));
}

TEST(AudioEditorLoopFinderZeroCrossing, WalksToTheCountthSignChange)
{
    // Frame sums: + + - - + + 0 -   (changes at 2, 4, 7; 0 counts as positive)
    const AudioEditorBuffer b = test::bufferOf({0.5f, 0.1f, 0.2f, 0.0f, -0.3f, -0.2f, 0.1f, -0.4f, 0.0f, 0.2f,
                                                0.0f, 0.3f, 0.0f, 0.0f, -0.1f, 0.0f},
                                               2);
    struct Case {
        int64_t from, direction, count;
        std::optional<int64_t> expected;
    };
    // A change at frame f means that its sign differs from that of frame f - 1. Frame 0 has no
    // frame before it and can't be a result, which is why walking back from frame 1 finds nothing.
    // Starts outside the buffer also give nothing, and INT64_MAX checks that stepping forward
    // doesn't overflow.
    const Case cases[] = {
        {0, 1, 1, 2},          {0, 1, 2, 4},         {0, 1, 3, 7},
        {0, 5, 0, 2},          // count below 1 counts as 1, any positive direction steps by 1
        {4, 1, 1, 7},          // the starting frame is never tested
        {4, 1, 5, 7},          // fewer than asked: the farthest found
        {7, -1, 1, 4},         {7, -3, 2, 2},        {1, -1, 1, std::nullopt},
        {7, 1, 1, std::nullopt}, // from the last frame forward
        {0, 0, 1, std::nullopt}, // no direction
        {-50, 1, 1, std::nullopt}, {1000, -1, 1, std::nullopt}, {INT64_MAX, 1, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AudioEditorLoopFinder::zeroCrossing(b, c.from, c.direction, c.count), c.expected)
            << "from " << c.from << " direction " << c.direction << " count " << c.count;
    }
    EXPECT_FALSE(AudioEditorLoopFinder::zeroCrossing(test::bufferOf({-1.0f}, 1), 0, 1, 1));
}

// Checks the rules each non-empty analysis result must keep: one to eight proposals, non-empty
// loops inside the buffer, and no two that are nearly the same. A failed ASSERT here leaves only
// this helper, so the calling test carries on with its own checks.
void expectWellFormed(const std::vector<Proposal>& proposals, const AudioEditorBuffer& b)
{
    ASSERT_GE(proposals.size(), 1u);
    ASSERT_LE(proposals.size(), 8u);
    // One fiftieth of the rate is 20 ms: 882 frames at 44100 Hz, 960 at 48000 Hz.
    const int64_t spacing = b.sampleRate / 50;
    for (std::size_t i = 0; i < proposals.size(); ++i) {
        const Proposal& p = proposals[i];
        EXPECT_GE(p.loop.lower, 0);
        EXPECT_LT(p.loop.lower, p.loop.upper);
        EXPECT_LE(p.loop.upper, b.frameCount());
        for (std::size_t j = 0; j < i; ++j) {
            const Proposal& q = proposals[j];
            // Two proposals clash only if both ends are close, so they may share a start as long
            // as their ends lie apart.
            EXPECT_FALSE(std::abs(p.loop.lower - q.loop.lower) < spacing &&
                         std::abs(p.loop.upper - q.loop.upper) < spacing)
                << "proposals " << j << " and " << i << " lie within 20 ms at both ends";
        }
    }
}

TEST(AudioEditorLoopFinderAnalyze, SteadyToneGivesWholePeriodLoops)
{
    const AudioEditorBuffer b = tone(3 * 44100, 2, 100);
    for (const bool zeroCrossing : {false, true}) {
        SCOPED_TRACE(zeroCrossing ? "zero crossings" : "free");
        const std::vector<Proposal> proposals = AudioEditorLoopFinder::analyze(b, zeroCrossing);
        expectWellFormed(proposals, b);
        for (const Proposal& p : proposals) {
            // A length that is a multiple of the 100-frame period brings the tone back to the same
            // phase, so nothing else joins seamlessly.
            EXPECT_EQ(p.loop.count() % 100, 0) << p.loop.lower << " ..< " << p.loop.upper;
            EXPECT_GT(p.match, 0.99);
            // The shortest loop allowed here is 20 ms, 882 frames, which for this period means at
            // least 900.
            EXPECT_GE(p.loop.count(), 44100 / 50);
            if (zeroCrossing) {
                // A start must sit on a rising change, from negative to zero or above. The end
                // only has to sit on a change in either direction, hence the comparison of the two
                // signs.
                EXPECT_LT(frameSum(b, p.loop.lower - 1), 0.0f);
                EXPECT_GE(frameSum(b, p.loop.lower), 0.0f);
                EXPECT_NE(frameSum(b, p.loop.upper - 1) < 0.0f, frameSum(b, p.loop.upper) < 0.0f);
            }
        }
    }
}

TEST(AudioEditorLoopFinderAnalyze, ZeroCrossingsOnAnOffsetTone)
{
    // A tone with a period of 147.3 frames sampled so that no frame sum is
    // exactly 0: starts and ends must still land on sign changes.
    SampleVector samples(2 * 48000);
    for (std::size_t f = 0; f < samples.size(); ++f)
        samples[f] = 0.4f * static_cast<float>(std::sin(2.0 * std::numbers::pi * (f + 0.37) / 147.3));
    const AudioEditorBuffer b(std::move(samples), 1, 48000);
    const std::vector<Proposal> proposals = AudioEditorLoopFinder::analyze(b, true);
    expectWellFormed(proposals, b);
    for (const Proposal& p : proposals) {
        EXPECT_LT(b.sample(p.loop.lower - 1, 0), 0.0f);
        EXPECT_GE(b.sample(p.loop.lower, 0), 0.0f);
        EXPECT_NE(b.sample(p.loop.upper - 1, 0) < 0.0f, b.sample(p.loop.upper, 0) < 0.0f);
        // The bound is looser than for the whole-frame period: five periods of 147.3 frames are
        // 736.5, which no whole number of frames can match, and the ends are tied to sign changes
        // as well.
        EXPECT_GT(p.match, 0.9);
    }
}

TEST(AudioEditorLoopFinderAnalyze, FirstProposalRanksBest)
{
    // A decaying tone: the level jump penalty favours joints of equal level,
    // and the best-ranked proposal is first.
    AudioEditorBuffer b = tone(4 * 44100, 1, 100);
    SampleVector& s = b.mutableSamples();
    // The level falls by a factor of e per second, about 8.7 dB, so a loop of one second would
    // jump from 37 % back to full level.
    for (std::size_t f = 0; f < s.size(); ++f)
        s[f] *= static_cast<float>(std::exp(-static_cast<double>(f) / 44100.0));
    const std::vector<Proposal> proposals = AudioEditorLoopFinder::analyze(b, false);
    expectWellFormed(proposals, b);
    for (const Proposal& p : proposals)
        EXPECT_EQ(p.loop.count() % 100, 0);
    // The starts searched on many threads give what one thread gives.
    EXPECT_EQ(AudioEditorLoopFinder::analyze(b, false, 1), proposals);
}

TEST(AudioEditorLoopFinderAnalyze, NothingForShortOrQuietSounds)
{
    SampleVector blip(static_cast<std::size_t>(0.03 * 44100));
    for (std::size_t f = 0; f < blip.size(); ++f)
        blip[f] = 0.5f * static_cast<float>(std::sin(f * 0.1));
    // The quiet tone peaks at 0.0009, which is -60.9 dB and so just under the limit. The blip is
    // loud enough but has only 1323 frames, and the last case has a valid tone whose rate of 0
    // gives no time scale.
    const AudioEditorBuffer cases[] = {
        AudioEditorBuffer(),                                   // empty
        AudioEditorBuffer(SampleVector(88200, 0.0f), 2, 44100), // silence
        tone(44100, 1, 100, 0.0009f),                            // loudest block below -60 dB
        AudioEditorBuffer(std::move(blip), 1, 44100),            // 30 ms blip
        tone(44100, 1, 100, 0.5f, 0),                             // no rate
    };
    for (const AudioEditorBuffer& b : cases) {
        EXPECT_TRUE(AudioEditorLoopFinder::analyze(b, false).empty());
        EXPECT_TRUE(AudioEditorLoopFinder::analyze(b, true).empty());
    }
}

} // namespace
} // namespace zorv

namespace zorv {
namespace {

TEST(AudioEditorLoopFinderRegion, ScoresOfManyEndsEqualTheOneByOneScore)
{
    // A tone whose level rises and falls, so the level penalty varies.
    AudioEditorBuffer b = tone(3 * 44100, 1, 100);
    SampleVector& s = b.mutableSamples();
    for (std::size_t f = 0; f < s.size(); ++f)
        s[f] *= static_cast<float>(0.2 + 0.8 * std::abs(std::sin(static_cast<double>(f) / 20000.0)));
    const auto region = AudioEditorLoopFinder::detail::LoopSearchRegion::find(b, 0);
    ASSERT_TRUE(region);
    struct Case {
        int64_t start, firstEnd, step, count;
    };
    // The cases also place ends where a loop can't be valid. With start 1500 they run from 0,
    // before the start, to 139993, and with start 4000 up to 133997, while the buffer has 132300
    // frames. Both ways of scoring must agree there too.
    const Case cases[] = {{2000, 3000, 4, 30000}, {50000, 50001, 1, 2000}, {1500, 0, 7, 20000}, {4000, 125000, 3, 3000}};
    for (const Case& c : cases) {
        std::vector<double> costs(static_cast<std::size_t>(c.count));
        for (std::size_t i = 0; i < costs.size(); ++i)
            costs[i] = 0.001 * static_cast<double>(i % 97);
        // The array is input and output at once: it goes in holding the costs and comes back
        // holding the scores, so the costs are kept separately for the comparison.
        std::vector<double> scores = costs;
        region->scoreEnds(c.start, c.firstEnd, c.step, scores.data(), c.count);
        for (int64_t i = 0; i < c.count; ++i) {
            const double expected = region->score(c.start, c.firstEnd + i * c.step, costs[static_cast<std::size_t>(i)]);
            // The comparison is exact, so the bulk version must round just as the single one does;
            // a reordered sum could already fail.
            ASSERT_EQ(scores[static_cast<std::size_t>(i)], expected) << "start " << c.start << " end index " << i;
        }
    }
}

} // namespace
} // namespace zorv
