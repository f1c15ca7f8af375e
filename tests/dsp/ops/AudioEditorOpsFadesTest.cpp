/*
 * Tests the operations that rewrite a range of frames in place of the old ones: fades, silence,
 * scaling and reversal, plus a slice with linear fades at its ends. Short buffers of ones expose
 * the gains directly, and long noise buffers are compared with a plain loop. Frames outside the
 * range must come through unchanged. Where nothing would change, the result shares storage with
 * the input.
 */
#include "dsp/ops/AudioEditorOps.h"

#include "OpsTestBuffers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace zorv;
using test::bufferOf;
using test::valuesOf;

namespace {

// The gain each frame of an all-ones mono buffer came out with.
std::vector<double> gainsOf(const AudioEditorBuffer& faded)
{
    // Samples widen from float to double without change, so the expected gains must be exact in
    // float, as 0.25 or 0.125 are.
    return {faded.samples().begin(), faded.samples().end()};
}

AudioEditorBuffer ones(int64_t frames, int64_t channels = 1)
{
    return AudioEditorBuffer(SampleVector(static_cast<std::size_t>(frames * channels), 1.0f), channels, 44100);
}

// The middle of a quarter sine, about 0.7071, is computed in double and rounded once so that it
// equals the faded sample exactly.
const float kHalfSine = static_cast<float>(std::sin(std::numbers::pi / 4.0));

} // namespace

TEST(AudioEditorOpsFades, QuarterSineGains)
{
    struct Case {
        AudioEditorOps::RangeOperation op;
        int64_t frames;
        std::vector<float> gains;
    };
    // The gain is the sine of i / (n - 1) of a quarter turn, so three frames sit at 0, 1/2 and 1.
    // With one frame that division would be 0 / 0, so the result is fixed: both fades take their
    // starting gain.
    const Case cases[] = {
        {AudioEditorOps::fadeIn, 3, {0.0f, kHalfSine, 1.0f}},
        {AudioEditorOps::fadeOut, 3, {1.0f, kHalfSine, 0.0f}},
        {AudioEditorOps::fadeIn, 1, {0.0f}},  // a one-frame fade-in silences
        {AudioEditorOps::fadeOut, 1, {1.0f}}, // a one-frame fade-out keeps
        {AudioEditorOps::fadeIn, 2, {0.0f, 1.0f}},
        {AudioEditorOps::silenced, 3, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        // Stereo, with a frame of ones either side of the range.
        const AudioEditorBuffer out = c.op(ones(c.frames + 2, 2), {1, c.frames + 1});
        std::vector<float> expected{1.0f, 1.0f};
        for (float g : c.gains)
            expected.insert(expected.end(), {g, g});
        expected.insert(expected.end(), {1.0f, 1.0f});
        EXPECT_EQ(valuesOf(out), expected) << c.frames << " frames";
    }
}

TEST(AudioEditorOpsFades, GainIsComputedInDoublePrecisionPerFrame)
{
    const int64_t n = 1001;
    const AudioEditorBuffer buffer = test::noiseBuffer(n, 2);
    const AudioEditorBuffer in = AudioEditorOps::fadeIn(buffer, {0, n});
    const AudioEditorBuffer out = AudioEditorOps::fadeOut(buffer, {0, n});
    for (int64_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(n - 1);
        const double gIn = std::sin(x * std::numbers::pi / 2.0);
        const double gOut = std::sin((1.0 - x) * std::numbers::pi / 2.0);
        for (int64_t c = 0; c < 2; ++c) {
            const double s = buffer.sample(i, c);
            // The product is formed in double and rounded to float once. Rounding the gain to
            // float first would round twice and miss the exact value for some samples.
            ASSERT_EQ(in.sample(i, c), static_cast<float>(s * gIn)) << i;
            ASSERT_EQ(out.sample(i, c), static_cast<float>(s * gOut)) << i;
        }
    }
}

TEST(AudioEditorOpsFades, EmptyRangesReturnTheBufferItself)
{
    const AudioEditorBuffer buffer = bufferOf({1, 2, 3}, 1);
    for (auto op : {AudioEditorOps::fadeIn, AudioEditorOps::fadeOut, AudioEditorOps::silenced,
                    AudioEditorOps::reversed})
        EXPECT_TRUE(op(buffer, {2, 2}).sharesStorageWith(buffer));
}

TEST(AudioEditorOpsReversed, ReversesFramesKeepingChannelOrder)
{
    const AudioEditorBuffer buffer = bufferOf({1, 2, 3, 4, 5, 6}, 2);
    EXPECT_EQ(valuesOf(AudioEditorOps::reversed(buffer, {0, 3})), (std::vector<float>{5, 6, 3, 4, 1, 2}));
    EXPECT_EQ(valuesOf(AudioEditorOps::reversed(buffer, {1, 3})), (std::vector<float>{1, 2, 5, 6, 3, 4}));
    // A single frame reversed is itself, so no copy is made.
    EXPECT_TRUE(AudioEditorOps::reversed(buffer, {1, 2}).sharesStorageWith(buffer));
}

// Long buffers are rewritten piece by piece on several cores; a range that
// starts and ends inside pieces must come out exactly as one plain loop
// would have made it.
TEST(AudioEditorOpsLongBuffers, MatchThePlainLoopAcrossPieceBoundaries)
{
    const int64_t frames = 1'700'003;
    const int64_t channels = 2;
    const AudioEditorBuffer buffer = test::noiseBuffer(frames, channels);
    // The range holds 1,530,864 frames, and neither end is a round number, so both are likely to
    // fall inside a piece.
    const FrameRange range{123'457, 1'654'321};
    const double factor = 0.7;

    const AudioEditorBuffer gained = AudioEditorOps::scaled(buffer, range, factor);
    const AudioEditorBuffer faded = AudioEditorOps::fadeOut(buffer, range);
    const AudioEditorBuffer backwards = AudioEditorOps::reversed(buffer, range);
    const AudioEditorBuffer silent = AudioEditorOps::silenced(buffer, range);
    const double last = static_cast<double>(range.count() - 1);

    for (int64_t f = 0; f < frames; ++f) {
        const bool inside = range.contains(f);
        const double g = std::sin((1.0 - static_cast<double>(f - range.lower) / last) * std::numbers::pi / 2.0);
        // The first frame of the range, 123457, pairs with the last, 1654320; their sum is lower +
        // upper - 1. Frames outside map to themselves.
        const int64_t mirror = inside ? range.lower + range.upper - 1 - f : f;
        for (int64_t c = 0; c < channels; ++c) {
            const float s = buffer.sample(f, c);
            ASSERT_EQ(gained.sample(f, c), inside ? static_cast<float>(s * factor) : s) << f;
            ASSERT_EQ(faded.sample(f, c), inside ? static_cast<float>(s * g) : s) << f;
            ASSERT_EQ(backwards.sample(f, c), buffer.sample(mirror, c)) << f;
            ASSERT_EQ(silent.sample(f, c), inside ? 0.0f : s) << f;
        }
    }
    // Reversing the same range twice must give back the original, including the frames around it.
    EXPECT_EQ(AudioEditorOps::reversed(backwards, range), buffer);
}

TEST(AudioEditorOpsSliceFaded, LinearFadesAtBothEnds)
{
    struct Case {
        int64_t frames, fadeIn, fadeOut;
        std::vector<double> gains;
    };
    // Fade-in gain is i / length, and fade-out gain is the distance to the last frame over its
    // length. Lengths beyond the slice are cut to it: a fade-in of 10 over 4 frames acts as 4 and
    // gives 0, 1/4, 2/4, 3/4. Unlike the sine fades, a fade-in reaches full gain only on the frame
    // after its length.
    const Case cases[] = {
        {4, 2, 2, {0, 0.5, 0.5, 0}},
        {4, 10, 0, {0, 0.25, 0.5, 0.75}},
        {4, 0, 10, {0.75, 0.5, 0.25, 0}},
        {5, 1, 1, {0, 1, 1, 1, 0}},
        // Overlapping fades multiply: frame 1 is 1/4 up and 2/4 down.
        {4, 4, 4, {0, 0.25 * 0.5, 0.5 * 0.25, 0}},
        {3, -2, 1, {1, 1, 0}}, // a negative fade counts as none
    };
    for (const Case& c : cases)
        EXPECT_EQ(gainsOf(AudioEditorOps::sliceFaded(ones(c.frames), c.fadeIn, c.fadeOut)), c.gains)
            << c.frames << " frames, fades " << c.fadeIn << " and " << c.fadeOut;

    const AudioEditorBuffer buffer = ones(4, 2);
    EXPECT_TRUE(AudioEditorOps::sliceFaded(buffer, 0, 0).sharesStorageWith(buffer));
    // Both channels of a frame get the same gain, since the fade length counts frames and not
    // samples.
    EXPECT_EQ(valuesOf(AudioEditorOps::sliceFaded(buffer, 2, 0)), (std::vector<float>{0, 0, 0.5f, 0.5f, 1, 1, 1, 1}));
    // The input must still hold ones: the fade works on its own copy even though buffers can share
    // storage.
    EXPECT_EQ(valuesOf(buffer), std::vector<float>(8, 1.0f));
}
