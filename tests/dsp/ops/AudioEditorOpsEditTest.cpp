/*
 * Tests the operations that cut, convert and join audio buffers: slicing, changing the channel
 * count, reducing to mono and inserting one buffer into another. Samples are interleaved, while
 * positions and ranges count frames. When an operation has nothing to change, the result must
 * share storage with its input instead of copying it. Averages are compared exactly, so the
 * expected values repeat the arithmetic of the operation.
 */
#include "dsp/ops/AudioEditorOps.h"

#include "OpsTestBuffers.h"

#include <gtest/gtest.h>

using namespace zorv;
using test::bufferOf;
using test::valuesOf;

TEST(AudioEditorOpsSlice, CopiesTheRangeAndSharesTheWholeBuffer)
{
    const AudioEditorBuffer buffer = bufferOf({1, 2, 3, 4, 5, 6, 7, 8}, 2, 22050);

    const AudioEditorBuffer whole = AudioEditorOps::slice(buffer, {0, 4});
    EXPECT_TRUE(whole.sharesStorageWith(buffer));
    EXPECT_EQ(whole, buffer);

    const AudioEditorBuffer middle = AudioEditorOps::slice(buffer, {1, 3});
    // The range is half open: frames 1 and 2 of a stereo buffer are samples 2 to 5.
    EXPECT_EQ(valuesOf(middle), (std::vector<float>{3, 4, 5, 6}));
    EXPECT_EQ(middle.channels, 2);
    EXPECT_EQ(middle.sampleRate, 22050);

    const AudioEditorBuffer empty = AudioEditorOps::slice(buffer, {2, 2});
    EXPECT_TRUE(empty.isEmpty());
    // An empty slice still carries the channel count and rate, so later operations know its
    // format.
    EXPECT_EQ(empty.channels, 2);
    EXPECT_EQ(empty.sampleRate, 22050);

    // A range past the end is cut to the buffer rather than read past it.
    EXPECT_EQ(valuesOf(AudioEditorOps::slice(buffer, {3, 50})), (std::vector<float>{7, 8}));
}

TEST(AudioEditorOpsSlice, WholeRangeOfABufferWithATrailingPartialFrameDropsIt)
{
    // Five samples in stereo: two whole frames and one stray sample.
    const AudioEditorBuffer buffer = bufferOf({1, 2, 3, 4, 5}, 2);
    const AudioEditorBuffer whole = AudioEditorOps::slice(buffer, {0, 2});
    // The range covers every whole frame, yet sharing the storage here would carry the stray fifth
    // sample along.
    EXPECT_EQ(valuesOf(whole), (std::vector<float>{1, 2, 3, 4}));
}

TEST(AudioEditorOpsChannels, EveryChannelCountChangeGoesThroughTheMean)
{
    struct Case {
        std::vector<float> in;
        int64_t inChannels;
        int64_t outChannels;
        std::vector<float> out;
    };
    // The mean is the sum times 1.0f / 3.0f, not the sum divided by 3; the two can round
    // differently and the comparison is exact. Going from three channels to two writes that one
    // mean to both.
    const Case cases[] = {
        {{0.25f, -0.5f}, 1, 2, {0.25f, 0.25f, -0.5f, -0.5f}},          // mono to stereo duplicates
        {{0.2f, 0.6f, 1.0f, 0.0f}, 2, 1, {(0.2f + 0.6f) * 0.5f, 0.5f}}, // stereo to mono averages
        {{0.3f, 0.6f, 0.9f}, 3, 2, {(0.3f + 0.6f + 0.9f) * (1.0f / 3.0f), (0.3f + 0.6f + 0.9f) * (1.0f / 3.0f)}},
    };
    for (const Case& c : cases) {
        const AudioEditorBuffer out = AudioEditorOps::withChannels(bufferOf(c.in, c.inChannels, 8000), c.outChannels);
        EXPECT_EQ(out.channels, c.outChannels);
        EXPECT_EQ(out.sampleRate, 8000);
        EXPECT_EQ(valuesOf(out), c.out) << c.inChannels << " to " << c.outChannels;
    }

    const AudioEditorBuffer stereo = bufferOf({1, 2}, 2);
    // With the channel count already right there is nothing to convert, so no copy is made.
    EXPECT_TRUE(AudioEditorOps::withChannels(stereo, 2).sharesStorageWith(stereo));
}

TEST(AudioEditorOpsMono, TakesLeftRightOrTheMix)
{
    const AudioEditorBuffer stereo = bufferOf({0.2f, 0.6f, -1.0f, 0.5f}, 2, 96000);
    struct Case {
        AudioEditorMonoSource source;
        std::vector<float> out;
    };
    for (const Case& c : {Case{AudioEditorMonoSource::left, {0.2f, -1.0f}},
                          Case{AudioEditorMonoSource::right, {0.6f, 0.5f}},
                          Case{AudioEditorMonoSource::mix, {(0.2f + 0.6f) * 0.5f, -0.25f}}}) {
        const AudioEditorBuffer mono = AudioEditorOps::mono(stereo, c.source);
        EXPECT_EQ(mono.channels, 1);
        EXPECT_EQ(mono.sampleRate, 96000);
        EXPECT_EQ(valuesOf(mono), c.out) << c.source.rawValue();
    }
    EXPECT_FLOAT_EQ(AudioEditorOps::mono(stereo, AudioEditorMonoSource::mix).samples()[0], 0.4f);

    const AudioEditorBuffer mono = bufferOf({0.1f, 0.2f}, 1);
    // Mono has no right channel to pick; whatever the source, the buffer itself is the answer.
    EXPECT_TRUE(AudioEditorOps::mono(mono, AudioEditorMonoSource::right).sharesStorageWith(mono));
}

TEST(AudioEditorOpsMono, MixOfManyFramesMatchesTheFrameByFrameMean)
{
    // Large enough to be split over the cores.
    const AudioEditorBuffer buffer = test::noiseBuffer(1'500'000, 3);
    const AudioEditorBuffer mono = AudioEditorOps::mono(buffer, AudioEditorMonoSource::mix);
    ASSERT_EQ(mono.frameCount(), buffer.frameCount());
    // Checking every 997th frame samples about 1500 places across the buffer, and the odd step
    // keeps them from lining up with round piece sizes.
    for (int64_t f = 0; f < buffer.frameCount(); f += 997) {
        // Float addition depends on order, so the channels are added from first to last to match
        // exactly.
        const float sum = buffer.sample(f, 0) + buffer.sample(f, 1) + buffer.sample(f, 2);
        ASSERT_EQ(mono.sample(f, 0), sum * (1.0f / 3.0f)) << f;
    }
}

TEST(AudioEditorOpsInserting, AdaptsChannelsAndClampsThePosition)
{
    const AudioEditorBuffer stereo = bufferOf({1, 2, 3, 4}, 2, 44100);
    const AudioEditorBuffer mono = bufferOf({9, 8}, 1, 48000);
    struct Case {
        int64_t at;
        std::vector<float> out;
    };
    // The position counts frames of the receiving buffer and is held to 0..2 here: -5 acts as 0
    // and 99 as 2, an append. The mono frames 9 and 8 are doubled to fit stereo.
    for (const Case& c : {Case{1, {1, 2, 9, 9, 8, 8, 3, 4}},
                          Case{0, {9, 9, 8, 8, 1, 2, 3, 4}},
                          Case{-5, {9, 9, 8, 8, 1, 2, 3, 4}},
                          Case{2, {1, 2, 3, 4, 9, 9, 8, 8}},
                          Case{99, {1, 2, 3, 4, 9, 9, 8, 8}}}) {
        const AudioEditorBuffer out = AudioEditorOps::inserting(stereo, mono, c.at);
        EXPECT_EQ(valuesOf(out), c.out) << "at " << c.at;
        EXPECT_EQ(out.channels, 2);
        EXPECT_EQ(out.sampleRate, 44100); // the inserted rate is the caller's business
    }

    // Stereo into mono averages each inserted frame.
    const AudioEditorBuffer out = AudioEditorOps::inserting(bufferOf({5, 6}, 1), bufferOf({1, 3, 2, 2}, 2), 1);
    // The inserted frames (1, 3) and (2, 2) both average to 2.
    EXPECT_EQ(valuesOf(out), (std::vector<float>{5, 2, 2, 6}));
}
