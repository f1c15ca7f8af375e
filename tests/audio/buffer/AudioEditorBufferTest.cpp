/*
 * Checks the editor's audio buffer, whose interleaved samples are counted in whole frames of one
 * sample per channel. The cases cover how an odd sample count is cut down, how a frame range is
 * clipped to the buffer, and what makes two buffers equal. The last two tests depend on storage: a
 * copy shares its source's samples, equality takes a shortcut on that sharing, and a write through
 * the mutable accessor first gives the writer storage of its own.
 */
#include "audio/buffer/AudioEditorBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zorv;

namespace {

AudioEditorBuffer framesOfSilence(int64_t frames, int64_t channels = 1)
{
    SampleVector samples;
    samples.assign(static_cast<std::size_t>(frames * channels), 0.0f);
    return AudioEditorBuffer(std::move(samples), channels, 44100);
}

} // namespace

TEST(AudioEditorBuffer, FrameCountIgnoresATrailingPartialFrame)
{
    EXPECT_EQ(AudioEditorBuffer().frameCount(), 0);
    // Five samples over two channels make 5 / 2 = 2 frames, so the fifth sample belongs to no
    // frame.
    EXPECT_EQ(AudioEditorBuffer(SampleVector{1, 2, 3, 4, 5}, 2, 44100).frameCount(), 2);
    EXPECT_EQ(AudioEditorBuffer(SampleVector{1, 2}, 3, 44100).frameCount(), 0);
}

TEST(AudioEditorBuffer, ClampedRangeKeepsOnlyTheNonEmptyPartInsideTheBuffer)
{
    struct Case {
        FrameRange range;
        std::optional<FrameRange> expected;
    };
    const Case cases[] = {
        {{-10, 5}, FrameRange{0, 5}},
        {{90, 200}, FrameRange{90, 100}},
        {{-5, 500}, FrameRange{0, 100}},
        {{0, 100}, FrameRange{0, 100}},
        {{100, 120}, std::nullopt},
        {{5, 5}, std::nullopt},
        {{-20, -1}, std::nullopt},
        {{-20, 0}, std::nullopt},
        {{99, 100}, FrameRange{99, 100}},
        {{INT64_MIN, INT64_MAX}, FrameRange{0, 100}},
    };
    // Two channels give 200 samples for 100 frames, so the expected upper bound of 100 also shows
    // that ranges are clipped in frames, not in samples.
    const AudioEditorBuffer buffer = framesOfSilence(100, 2);
    for (const auto& c : cases)
        EXPECT_EQ(buffer.clampedRange(c.range), c.expected) << c.range.lower << " ..< " << c.range.upper;

    // With zero frames no range can keep a non-empty part, so even the widest one must answer
    // nullopt.
    const AudioEditorBuffer empty;
    for (const auto& c : cases)
        EXPECT_EQ(empty.clampedRange(c.range), std::nullopt) << c.range.lower << " ..< " << c.range.upper;
}

TEST(AudioEditorBuffer, EqualityComparesSamplesChannelsAndRate)
{
    const AudioEditorBuffer base(SampleVector{0.5f, -0.5f, 0.25f, 1.5f}, 2, 48000);
    EXPECT_EQ(base, AudioEditorBuffer(SampleVector{0.5f, -0.5f, 0.25f, 1.5f}, 2, 48000));
    EXPECT_NE(base, AudioEditorBuffer(SampleVector{0.5f, -0.5f, 0.25f, 1.5f}, 2, 44100));
    // The same four samples read as one channel are four frames instead of two, so matching
    // samples alone are not enough.
    EXPECT_NE(base, AudioEditorBuffer(SampleVector{0.5f, -0.5f, 0.25f, 1.5f}, 1, 48000));
    EXPECT_NE(base, AudioEditorBuffer(SampleVector{0.5f, -0.5f, 0.25f, 1.0f}, 2, 48000));
    EXPECT_NE(base, AudioEditorBuffer(SampleVector{0.5f, -0.5f, 0.25f}, 2, 48000));
    EXPECT_EQ(AudioEditorBuffer(), AudioEditorBuffer(SampleVector{}, 1, 44100));
}

TEST(AudioEditorBuffer, SharedStorageIsEqualWithoutComparingSamples)
{
    // A NaN is unequal to itself, so only the shared-storage shortcut makes
    // a buffer holding one equal to its copy.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const AudioEditorBuffer original(SampleVector{0.0f, nan}, 1, 44100);
    const AudioEditorBuffer copy = original;
    EXPECT_EQ(copy, original);
    // This buffer is built separately and has its own storage, so the samples are compared one by
    // one and the NaN makes them differ.
    EXPECT_NE(original, AudioEditorBuffer(SampleVector{0.0f, nan}, 1, 44100));
}

TEST(AudioEditorBuffer, CopiesShareStorageUntilOneIsWritten)
{
    AudioEditorBuffer original(SampleVector{0.1f, 0.2f, 0.3f}, 1, 44100);
    AudioEditorBuffer copy = original;
    ASSERT_TRUE(copy.sharesStorageWith(original));
    EXPECT_EQ(copy.samples().data(), original.samples().data());

    // Asking for mutable samples detaches the copy before the write lands, which is why the
    // original still reads 0.2 at frame 1.
    copy.mutableSamples()[1] = 0.9f;
    EXPECT_FALSE(copy.sharesStorageWith(original));
    EXPECT_FLOAT_EQ(original.sample(1, 0), 0.2f);
    EXPECT_FLOAT_EQ(copy.sample(1, 0), 0.9f);

    // The original is the only holder of its storage now: writing it makes
    // no further copy and leaves the copy alone.
    const float* before = original.samples().data();
    original.mutableSamples()[0] = -1.0f;
    EXPECT_EQ(original.samples().data(), before);
    EXPECT_FLOAT_EQ(copy.sample(0, 0), 0.1f);
}
