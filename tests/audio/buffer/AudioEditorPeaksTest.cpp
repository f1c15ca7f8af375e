#include "audio/buffer/AudioEditorPeaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace zorv;

namespace {

// Sample f * channels + c = a value unique to (frame, channel), so a block
// that picked up a neighbour's frame or channel shows it.
AudioEditorBuffer rampBuffer(int64_t frames, int64_t channels)
{
    SampleVector samples;
    samples.reserve(static_cast<std::size_t>(frames * channels));
    for (int64_t f = 0; f < frames; ++f)
        for (int64_t c = 0; c < channels; ++c)
            samples.push_back(static_cast<float>(c * 100000 + f) * (c % 2 ? -1.0f : 1.0f));
    return AudioEditorBuffer(std::move(samples), channels, 44100);
}

// The obvious per-channel, per-block scan the parallel build must agree with.
AudioEditorPeaks naivePeaks(const AudioEditorBuffer& buffer)
{
    AudioEditorPeaks peaks;
    const int64_t n = buffer.frameCount();
    const int64_t blocks = (n + 255) / 256;
    for (int64_t c = 0; c < buffer.channels; ++c) {
        SampleVector mins, maxs;
        for (int64_t b = 0; b < blocks; ++b) {
            float lo = buffer.sample(b * 256, c);
            float hi = lo;
            for (int64_t f = b * 256; f < std::min(n, b * 256 + 256); ++f) {
                lo = std::min(lo, buffer.sample(f, c));
                hi = std::max(hi, buffer.sample(f, c));
            }
            mins.push_back(lo);
            maxs.push_back(hi);
        }
        peaks.mins.push_back(std::move(mins));
        peaks.maxs.push_back(std::move(maxs));
    }
    return peaks;
}

} // namespace

TEST(AudioEditorPeaks, BlocksEndAtBlockBoundaries)
{
    struct Case {
        int64_t frames;
        int64_t blocks;
    };
    for (const Case c : {Case{1, 1}, Case{255, 1}, Case{256, 1}, Case{257, 2}, Case{512, 2}, Case{513, 3}}) {
        const AudioEditorPeaks peaks(rampBuffer(c.frames, 2));
        ASSERT_EQ(peaks.mins.size(), 2u);
        ASSERT_EQ(peaks.maxs.size(), 2u);
        EXPECT_EQ(peaks.blockCount(), c.blocks) << c.frames;
        for (int ch = 0; ch < 2; ++ch) {
            ASSERT_EQ(peaks.mins[ch].size(), std::size_t(c.blocks));
            ASSERT_EQ(peaks.maxs[ch].size(), std::size_t(c.blocks));
        }
        // Left rises with the frame, right falls: the last block's extremes
        // are its first and its last frame.
        const float lastStart = float((c.blocks - 1) * 256);
        const float lastFrame = float(c.frames - 1);
        EXPECT_EQ(peaks.mins[0].back(), lastStart) << c.frames;
        EXPECT_EQ(peaks.maxs[0].back(), lastFrame) << c.frames;
        EXPECT_EQ(peaks.mins[1].back(), -(100000 + lastFrame)) << c.frames;
        EXPECT_EQ(peaks.maxs[1].back(), -(100000 + lastStart)) << c.frames;
    }
}

TEST(AudioEditorPeaks, LastBlockOfTwoHundredFiftySevenFramesIsTheLastFrameAlone)
{
    const AudioEditorPeaks peaks(rampBuffer(257, 2));
    EXPECT_EQ(peaks.mins[0][1], 256.0f);
    EXPECT_EQ(peaks.maxs[0][1], 256.0f);
    EXPECT_EQ(peaks.mins[1][1], -100256.0f);
    EXPECT_EQ(peaks.maxs[1][1], -100256.0f);
}

TEST(AudioEditorPeaks, BufferWithoutFramesGivesEmptyArraysPerChannel)
{
    for (int64_t channels : {1, 2, 3}) {
        // One sample short of a whole frame is still no frame at all.
        SampleVector partial;
        partial.assign(static_cast<std::size_t>(channels - 1), 1.0f);
        const AudioEditorPeaks peaks(AudioEditorBuffer(std::move(partial), channels, 48000));
        ASSERT_EQ(peaks.mins.size(), std::size_t(channels));
        ASSERT_EQ(peaks.maxs.size(), std::size_t(channels));
        for (int64_t c = 0; c < channels; ++c) {
            EXPECT_TRUE(peaks.mins[c].empty());
            EXPECT_TRUE(peaks.maxs[c].empty());
        }
    }
}

TEST(AudioEditorPeaks, TrailingPartialFrameIsNeverRead)
{
    SampleVector samples{0.1f, 0.2f, 0.3f, 0.4f, 9.0f};
    const AudioEditorPeaks peaks(AudioEditorBuffer(std::move(samples), 2, 44100));
    ASSERT_EQ(peaks.blockCount(), 1);
    EXPECT_EQ(peaks.maxs[0][0], 0.3f);
    EXPECT_EQ(peaks.maxs[1][0], 0.4f);
}

TEST(AudioEditorPeaks, ParallelBuildMatchesNaiveScanOnRandomAudio)
{
    // Long enough to be split into many tasks, not a multiple of 256, and
    // every channel count that has its own scan.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> dist(-1.5f, 1.5f);
    for (int64_t channels : {1, 2, 3, 4, 6, 8}) {
        const int64_t frames = 256 * 400 + 77;
        SampleVector samples(static_cast<std::size_t>(frames * channels));
        for (float& s : samples)
            s = dist(rng);
        const AudioEditorBuffer buffer(std::move(samples), channels, 48000);
        EXPECT_EQ(AudioEditorPeaks(buffer), naivePeaks(buffer)) << channels << " channels";
    }
}

TEST(AudioEditorPeaks, SkipsSamplesThatAreNotANumber)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Block 0: NaNs around real values; block 1: nothing but NaN;
    // block 2: infinities are real extremes.
    SampleVector samples(256 * 2 + 4, nan);
    samples[0] = 0.5f;
    samples[1] = -0.25f;
    samples[17] = 0.75f;
    samples[512] = inf;
    samples[513] = -inf;
    const AudioEditorPeaks peaks(AudioEditorBuffer(std::move(samples), 1, 44100));
    ASSERT_EQ(peaks.blockCount(), 3);
    EXPECT_EQ(peaks.mins[0][0], -0.25f);
    EXPECT_EQ(peaks.maxs[0][0], 0.75f);
    EXPECT_EQ(peaks.mins[0][1], 0.0f);
    EXPECT_EQ(peaks.maxs[0][1], 0.0f);
    EXPECT_EQ(peaks.mins[0][2], -inf);
    EXPECT_EQ(peaks.maxs[0][2], inf);
}
