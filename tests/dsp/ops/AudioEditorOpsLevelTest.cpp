/*
 * Checks scaling and peak measurement over half-open frame ranges of interleaved buffers. Small
 * literal buffers pin down which samples a range covers, and a long noise buffer with planted
 * samples tests the peak search.
 */
#include "dsp/ops/AudioEditorOps.h"

#include "OpsTestBuffers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zorv;
using test::bufferOf;
using test::valuesOf;

TEST(AudioEditorOpsScaled, ScalesOnlyTheRangeInDoublePrecision)
{
    const AudioEditorBuffer buffer = bufferOf({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, 2);
    const double factor = 1.0 / 3.0;
    const AudioEditorBuffer out = AudioEditorOps::scaled(buffer, {1, 2}, factor);
    // The product is taken in double and rounded once to float. A factor rounded to float first
    // could differ in the last bit, and the comparison is exact.
    auto scaledValue = [&](float s) { return static_cast<float>(static_cast<double>(s) * factor); };
    EXPECT_EQ(valuesOf(out), (std::vector<float>{0.1f, 0.2f, scaledValue(0.3f), scaledValue(0.4f), 0.5f, 0.6f}));
    EXPECT_EQ(valuesOf(buffer)[2], 0.3f); // the source is a value: left alone

    // An empty range or a factor of 1 changes no sample, so no copy may be made.
    EXPECT_TRUE(AudioEditorOps::scaled(buffer, {1, 1}, 2.0).sharesStorageWith(buffer));
    EXPECT_TRUE(AudioEditorOps::scaled(buffer, {0, 3}, 1.0).sharesStorageWith(buffer));
}

TEST(AudioEditorOpsScaled, KeepsATrailingPartialFrame)
{
    const AudioEditorBuffer buffer = bufferOf({1, 2, 3, 4, 5}, 2);
    EXPECT_EQ(valuesOf(AudioEditorOps::scaled(buffer, {0, 2}, 2.0)), (std::vector<float>{2, 4, 6, 8, 5}));
}

TEST(AudioEditorOpsPeak, IsTheLargestMagnitudeInTheRange)
{
    const AudioEditorBuffer buffer = bufferOf({0.9f, -0.1f, -0.8f, 0.5f, 0.2f, -0.95f}, 2);
    EXPECT_EQ(AudioEditorOps::peak(buffer, {1, 2}), 0.8f);
    EXPECT_EQ(AudioEditorOps::peak(buffer, {1, 1}), 0.0f);
    EXPECT_EQ(AudioEditorOps::peak(buffer, {0, 3}), 0.95f);
    EXPECT_EQ(AudioEditorOps::peak(bufferOf({-0.0f, 0.0f}, 1), {0, 2}), 0.0f);
}

TEST(AudioEditorOpsPeak, FindsTheLoudestSampleOfALongRange)
{
    AudioEditorBuffer buffer = test::noiseBuffer(2'000'000, 2);
    SampleVector& samples = buffer.mutableSamples();
    // Halved noise stays within 0.5, so the planted 0.75 is the peak of the range.
    for (float& s : samples)
        s *= 0.5f;
    samples[3'141'593] = -0.75f;       // inside the range, far from its start
    samples[10] = 1.0f;                // before the range
    samples[3'999'999] = 1.0f;         // after it
    // Samples 10 and 3,999,999 lie in frames 5 and 1,999,999, one frame outside either end, so a
    // bound off by one would return 1.0.
    EXPECT_EQ(AudioEditorOps::peak(buffer, {6, 1'999'999}), 0.75f);
}
