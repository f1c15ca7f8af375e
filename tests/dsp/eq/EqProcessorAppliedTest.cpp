/*
 * Tests EqProcessor::applied, which filters a frame range of an audio buffer and returns the
 * result as a buffer. The reference comes from expectedRange, which runs a processor directly over
 * the warm-up and the range and keeps the range. Most comparisons are bit for bit, so the warm-up
 * length and the order of arithmetic have to agree exactly. Storage pointers are checked too,
 * because whether a buffer is shared, copied or reused is part of the behaviour.
 */
#include "dsp/eq/EqProcessor.h"

#include "EqTestSignals.h"
#include "audio/buffer/Decibel.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zorv;
using namespace zorv::test;

namespace {

AudioEditorBuffer noiseBuffer(int64_t frames, int64_t channels, int64_t rate, unsigned seed = 21)
{
    const std::vector<float> x = noise(frames * channels, seed);
    return AudioEditorBuffer(SampleVector(x.begin(), x.end()), channels, rate);
}

EqSettings shaped()
{
    EqSettings s;
    s.lowCut = {true, 80};
    s.bands[1] = {true, 400, 8, 2};
    s.bands[3] = {true, 8000, -6, 0.707};
    return s;
}

// What the range should hold: the frames [warmStart, range.upper) filtered in
// one run by a processor started at the settings, of which the range is kept.
std::vector<float> expectedRange(const AudioEditorBuffer& buffer, FrameRange range, int64_t warmStart,
                                 const EqSettings& settings)
{
    EqProcessor p(double(buffer.sampleRate), buffer.channels);
    p.setTargets(EqTargets(settings, true));
    // Called after setTargets so that the filters begin at the settings; otherwise the run would
    // open with a glide towards them and the bits would differ.
    p.reset();
    const int64_t ch = buffer.channels;
    std::vector<float> run(buffer.samples().begin() + warmStart * ch, buffer.samples().begin() + range.upper * ch);
    p.process(run.data(), range.upper - warmStart);
    // Drops the warm-up from the front. For the range 30000 to 35000 with a warm start at 7950,
    // the run has 27050 frames and the last 5000 are kept.
    return {run.end() - range.count() * ch, run.end()};
}

std::vector<float> framesOf(const AudioEditorBuffer& buffer, int64_t first, int64_t end)
{
    const int64_t ch = buffer.channels;
    return {buffer.samples().begin() + first * ch, buffer.samples().begin() + end * ch};
}

std::vector<float> valuesOf(const AudioEditorBuffer& buffer)
{
    return {buffer.samples().begin(), buffer.samples().end()};
}

// Unlike ==, memcmp tells -0 from 0 and accepts equal NaNs. The empty test matters because a range
// touching either end of the buffer leaves nothing on that side, and an empty vector may have a
// null data pointer.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

} // namespace

TEST(EqProcessorApplied, NothingToDoReturnsTheBufferItself)
{
    const AudioEditorBuffer buffer = noiseBuffer(1000, 2, 44100);
    EqSettings allBandsOnAtZero;
    for (EqBand& b : allBandsOnAtZero.bands)
        b.on = true;

    struct Case {
        const char* what;
        FrameRange range;
        EqSettings settings;
    };
    // Ranges are half open, so {1000, 2000} begins just past the last of the 1000 frames and
    // {-500, 0} ends just before the first.
    const Case cases[] = {
        {"transparent settings", {0, 1000}, allBandsOnAtZero},
        {"a range past the end", {1000, 2000}, shaped()},
        {"a range before the start", {-500, 0}, shaped()},
        {"an empty range", {300, 300}, shaped()},
        {"a reversed range", {600, 300}, shaped()},
    };
    for (const Case& c : cases) {
        const AudioEditorBuffer out = EqProcessor::applied(buffer, c.range, c.settings);
        EXPECT_TRUE(out.sharesStorageWith(buffer)) << c.what << ": not even copied";
    }
}

// Frames outside the range stay as they were; the range is filtered after up
// to half a second of warm-up on the audio before it, and only that: the
// audio before the warm-up cannot reach the result.
TEST(EqProcessorApplied, TouchesOnlyItsRangeAfterHalfASecondOfWarmUp)
{
    const AudioEditorBuffer buffer = noiseBuffer(40000, 2, 44100);
    struct Case {
        FrameRange range;
        int64_t warmStart;
    };
    // Half a second at 44100 Hz is 22050 frames, so 30000 warms up from 7950 and 39000 from 16950.
    // Ranges that begin sooner than that warm up from frame 0.
    const Case cases[] = {
        {{30000, 35000}, 7950},
        {{100, 900}, 0},
        {{0, 500}, 0},
        {{39000, 40000}, 16950},
    };
    for (const Case& c : cases) {
        const AudioEditorBuffer out = EqProcessor::applied(buffer, c.range, shaped());
        EXPECT_EQ(out.channels, 2);
        EXPECT_EQ(out.sampleRate, 44100);
        EXPECT_TRUE(sameBits(framesOf(out, 0, c.range.lower), framesOf(buffer, 0, c.range.lower))) << c.range.lower;
        EXPECT_TRUE(sameBits(framesOf(out, c.range.upper, 40000), framesOf(buffer, c.range.upper, 40000)))
            << c.range.lower;
        EXPECT_TRUE(sameBits(framesOf(out, c.range.lower, c.range.upper),
                             expectedRange(buffer, c.range, c.warmStart, shaped())))
            << c.range.lower;
        EXPECT_FALSE(buffer.sharesStorageWith(out)) << "the caller's buffer is not written";
    }

    // With a filter that rings for longer than the warm-up, a change one
    // frame before the warm-up leaves the range as it was; one at its first
    // frame does not.
    EqSettings ringing;
    // The lowest frequency with the highest gain and Q that the model accepts, which makes the
    // ringing long enough to carry a change through 22050 frames.
    ringing.bands[1] = {true, 20, 20, 10};
    const FrameRange range{30000, 35000};
    const AudioEditorBuffer out = EqProcessor::applied(buffer, range, ringing);
    AudioEditorBuffer before = buffer, inside = buffer;
    // Samples are interleaved, so this is the first channel of frame 7949, one before the warm-up
    // starts at 30000 - 22050 = 7950.
    before.mutableSamples()[7949 * 2] += 0.5f;
    inside.mutableSamples()[7950 * 2] += 0.5f;
    EXPECT_TRUE(sameBits(framesOf(EqProcessor::applied(before, range, ringing), 30000, 35000),
                         framesOf(out, 30000, 35000)));
    // Gives the check above its meaning: a change at the first warm-up frame is still present in
    // the range, so the equality there is not just the filter having died away.
    EXPECT_FALSE(sameBits(framesOf(EqProcessor::applied(inside, range, ringing), 30000, 35000),
                          framesOf(out, 30000, 35000)));
}

TEST(EqProcessorApplied, BufferHandedOverIsFilteredInPlace)
{
    AudioEditorBuffer buffer = noiseBuffer(2000, 2, 48000);
    // A second holder of the same storage, so the call below cannot filter in place.
    const AudioEditorBuffer kept = buffer;
    const AudioEditorBuffer copied = EqProcessor::applied(buffer, {0, 2000}, shaped());
    EXPECT_NE(copied.samples().data(), kept.samples().data()) << "a buffer still shared is copied first";
    EXPECT_EQ(valuesOf(buffer), valuesOf(kept));

    AudioEditorBuffer unique(SampleVector(kept.samples().begin(), kept.samples().end()), 2, 48000);
    // Taken before the move, since unique is not to be read afterwards; an equal pointer in the
    // result proves that the storage was reused.
    const float* storage = unique.samples().data();
    const AudioEditorBuffer out = EqProcessor::applied(std::move(unique), {0, 2000}, shaped());
    EXPECT_EQ(out.samples().data(), storage);
    EXPECT_EQ(valuesOf(out), valuesOf(copied));
}

TEST(EqProcessorApplied, RangeIsClampedIntoTheBuffer)
{
    // Three channels, so frame offsets that assumed stereo would go wrong here.
    const AudioEditorBuffer buffer = noiseBuffer(3000, 3, 48000);
    const AudioEditorBuffer out = EqProcessor::applied(buffer, {-50, 1'000'000}, shaped());
    EXPECT_TRUE(sameBits(framesOf(out, 0, 3000), expectedRange(buffer, {0, 3000}, 0, shaped())));
}

// An output gain alone is one 32-bit multiplication per sample: no filter
// touches the signal.
TEST(EqProcessorApplied, OutputGainAloneScalesEverySampleExactly)
{
    const AudioEditorBuffer buffer = noiseBuffer(5000, 2, 44100);
    EqSettings gain;
    gain.gainDb = 6;
    const AudioEditorBuffer out = EqProcessor::applied(buffer, {1000, 4000}, gain);
    // Narrowed to float before multiplying, because a product formed in double and then rounded
    // could differ in its last bit.
    const auto factor = static_cast<float>(dbToGain(6));
    int64_t mismatches = 0;
    for (int64_t i = 0; i < buffer.sampleCount(); ++i) {
        // Frames 1000 to 4000 of a stereo buffer are samples 2000 to 8000.
        const bool inRange = i >= 2000 && i < 8000;
        const float expected = inRange ? buffer.samples()[i] * factor : buffer.samples()[i];
        // Counting mismatches gives one failure with a total instead of up to 10000 separate
        // messages.
        if (std::memcmp(&out.samples()[i], &expected, sizeof(float)) != 0)
            ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
}
