#include "dsp/stretch/AudioEditorOpsStretch.h"

#include "dsp/ops/OpsTestBuffers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

using namespace zorv;
using test::bufferOf;
using test::valuesOf;

namespace {

// One of the two stretches, as the dialog calls it (the cycle stretch with a
// cycle of 1000 frames).
struct StretchMode {
    const char* name;
    std::function<AudioEditorBuffer(const AudioEditorBuffer&, FrameRange, int64_t, int64_t, int64_t)> run;
};

const StretchMode kModes[] = {
    {"clean", AudioEditorOps::cleanStretched},
    {"s950",
     [](const AudioEditorBuffer& b, FrameRange r, int64_t time, int64_t semitones, int64_t cents) {
         return AudioEditorOps::timeStretched(b, r, time, 1000, semitones, cents);
     }},
};

// A sine of `period` frames (any positive length) in every channel.
AudioEditorBuffer tone(double period, int64_t frames, int64_t channels, int64_t rate = 44100)
{
    SampleVector samples(static_cast<std::size_t>(frames * channels));
    for (int64_t f = 0; f < frames; ++f)
        for (int64_t c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(f * channels + c)] =
                static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * static_cast<double>(f) / period));
    return AudioEditorBuffer(std::move(samples), channels, rate);
}

AudioEditorBuffer ramp(int64_t frames, int64_t rate = 44100)
{
    SampleVector samples(static_cast<std::size_t>(frames));
    for (int64_t f = 0; f < frames; ++f)
        samples[static_cast<std::size_t>(f)] = static_cast<float>(f);
    return AudioEditorBuffer(std::move(samples), 1, rate);
}

// A tone of period `first` for `switchAt` frames, then one of period `second`
// up to 40000 frames.
AudioEditorBuffer twoTones(double first, double second, int64_t switchAt)
{
    AudioEditorBuffer a = tone(first, 40000, 1);
    const AudioEditorBuffer b = tone(second, 40000, 1);
    SampleVector& samples = a.mutableSamples();
    for (int64_t f = switchAt; f < 40000; ++f)
        samples[static_cast<std::size_t>(f)] = b.sample(f, 0);
    return a;
}

// The frequency of channel `channel` over frames [first, end), from the
// number of sign changes.
double zeroCrossingHz(const AudioEditorBuffer& buffer, int64_t first, int64_t end, int64_t channel = 0)
{
    int64_t crossings = 0;
    for (int64_t f = first + 1; f < end; ++f)
        if ((buffer.sample(f - 1, channel) < 0.0f) != (buffer.sample(f, channel) < 0.0f))
            ++crossings;
    return static_cast<double>(crossings) / 2.0 * static_cast<double>(buffer.sampleRate)
           / static_cast<double>(end - first - 1);
}

double rms(const AudioEditorBuffer& buffer, int64_t first, int64_t end)
{
    double sum = 0.0;
    for (int64_t f = first; f < end; ++f)
        sum += static_cast<double>(buffer.sample(f, 0)) * buffer.sample(f, 0);
    return std::sqrt(sum / static_cast<double>(end - first));
}

} // namespace

TEST(AudioEditorOpsStretch, PitchRatioClampsSemitonesAndCents)
{
    struct Case {
        int64_t semitones, cents;
        double ratio;
    };
    const Case cases[] = {
        {0, 0, 1.0},
        {12, 0, 2.0},
        {-12, 0, 0.5},
        {-12, -100, std::pow(2.0, -13.0 / 12.0)},
        {20, 0, 2.0},
        {0, 150, std::pow(2.0, 1.0 / 12.0)},
        {-40, -400, std::pow(2.0, -13.0 / 12.0)},
        {7, 50, std::pow(2.0, 7.5 / 12.0)},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(AudioEditorOps::stretchPitchRatio(c.semitones, c.cents), c.ratio)
            << c.semitones << " semitones, " << c.cents << " cents";
}

TEST(AudioEditorOpsStretch, NoChangeOrTooShortARangeReturnsTheBufferItself)
{
    const AudioEditorBuffer buffer = test::noiseBuffer(1000, 2);
    for (const StretchMode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        EXPECT_TRUE(mode.run(buffer, {0, 1000}, 100, 0, 0).sharesStorageWith(buffer));
        EXPECT_TRUE(mode.run(buffer, {10, 11}, 200, 12, 0).sharesStorageWith(buffer));
        EXPECT_TRUE(mode.run(buffer, {10, 10}, 50, 0, 0).sharesStorageWith(buffer));
    }
}

// The range becomes round(time * n) frames, time clamped to 25 ... 400 %;
// the frames around it, the channels and the rate stay as they were.
TEST(AudioEditorOpsStretch, RangeIsReplacedByTheStretchedLength)
{
    struct Case {
        int64_t timePercent, semitones, frames, expected;
    };
    const Case cases[] = {
        {200, 0, 48000, 96000}, {100, 12, 48000, 48000}, {100, -7, 3001, 3001}, {125, 3, 10001, 12501},
        {10, 0, 4000, 1000},    {1000, 0, 4000, 16000},  {25, -12, 4002, 1001}, {150, 0, 3, 5},
    };
    const AudioEditorBuffer source = test::noiseBuffer(48000 + 300, 2);
    for (const StretchMode& mode : kModes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode.name) + " " + std::to_string(c.timePercent) + "% of "
                         + std::to_string(c.frames));
            const FrameRange range{100, 100 + c.frames};
            const AudioEditorBuffer out = mode.run(source, range, c.timePercent, c.semitones, 0);
            ASSERT_EQ(out.frameCount(), source.frameCount() - c.frames + c.expected);
            EXPECT_EQ(out.channels, 2);
            EXPECT_EQ(out.sampleRate, 48000);
            for (int64_t f : {int64_t{0}, int64_t{99}})
                EXPECT_EQ(out.sample(f, 1), source.sample(f, 1));
            const int64_t tail = source.frameCount() - range.upper;
            for (int64_t back = 1; back <= tail; back += 50)
                EXPECT_EQ(out.sample(out.frameCount() - back, 0), source.sample(source.frameCount() - back, 0));
        }
    }
}

// A tone moved an octave up sounds an octave higher at the same length; a
// tone made longer or shorter keeps its pitch.
TEST(AudioEditorOpsStretch, CleanStretchChangesPitchAndLengthIndependently)
{
    struct Case {
        int64_t timePercent, semitones;
        double hz;
    };
    const Case cases[] = {{100, 12, 880.0}, {100, -12, 220.0}, {200, 0, 440.0}, {60, 0, 440.0}, {150, 7, 659.26}};
    const AudioEditorBuffer a440 = tone(44100.0 / 440.0, 44100, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.timePercent) + "% " + std::to_string(c.semitones) + " semitones");
        const AudioEditorBuffer out = AudioEditorOps::cleanStretched(a440, {0, 44100}, c.timePercent, c.semitones, 0);
        const int64_t frames = out.frameCount();
        ASSERT_EQ(frames, std::llround(441.0 * static_cast<double>(c.timePercent)));
        // Away from the ends, where the first and last windows are.
        for (int64_t channel : {0, 1})
            EXPECT_NEAR(zeroCrossingHz(out, frames / 10, frames * 9 / 10, channel), c.hz, c.hz * 0.01);
    }
}

// The clean stretch keeps a steady tone's level: windows that overlap sum to
// one, and where fewer overlap the output is evened out.
TEST(AudioEditorOpsStretch, CleanStretchKeepsTheLevelOfASteadyTone)
{
    const AudioEditorBuffer a440 = tone(44100.0 / 440.0, 22050, 1);
    const double level = rms(a440, 0, 22050);
    for (int64_t percent : {25, 80, 133, 400}) {
        const AudioEditorBuffer out = AudioEditorOps::cleanStretched(a440, {0, 22050}, percent, 0, 0);
        const int64_t frames = out.frameCount();
        EXPECT_NEAR(rms(out, frames / 10, frames * 9 / 10), level, level * 0.05) << percent << "%";
        EXPECT_NEAR(out.sample(0, 0), a440.sample(0, 0), 1e-6) << percent << "%";
    }
}

TEST(AudioEditorOpsStretch, WsolaOfFewerThanTwoFramesIsSilence)
{
    // A 2-frame range an octave up is resampled to 1 frame, then drawn out
    // to 2 silent frames.
    const AudioEditorBuffer out = AudioEditorOps::cleanStretched(bufferOf({0.5f, 0.5f, -0.5f, -0.5f}, 2), {0, 2},
                                                                 100, 12, 0);
    EXPECT_EQ(valuesOf(out), std::vector<float>(4, 0.0f));

    const auto silent = AudioEditorOps::wsola({{0.3f}, {0.4f}}, 3, 44100);
    EXPECT_EQ(silent, (std::vector<std::vector<float>>{{0, 0, 0}, {0, 0, 0}}));
}

// Inputs shorter than a window: every result has the asked length, reads
// only the input (AddressSanitizer watches the exactly sized vectors) and
// stays within the input's values.
TEST(AudioEditorOpsStretch, WsolaOfInputsShorterThanAWindowStaysInside)
{
    for (int64_t frames = 2; frames <= 40; ++frames) {
        std::vector<std::vector<float>> channels(2, std::vector<float>(static_cast<std::size_t>(frames)));
        for (int64_t f = 0; f < frames; ++f) {
            channels[0][static_cast<std::size_t>(f)] = static_cast<float>(f % 3) - 1.0f;
            channels[1][static_cast<std::size_t>(f)] = 0.25f;
        }
        for (int64_t outFrames : {int64_t{1}, frames - 1, frames + 1, frames * 4, int64_t{100}}) {
            for (int64_t rate : {int64_t{1}, int64_t{8000}, int64_t{192000}}) {
                const auto out = AudioEditorOps::wsola(channels, outFrames, rate);
                ASSERT_EQ(out.size(), 2u);
                for (const std::vector<float>& channel : out) {
                    ASSERT_EQ(static_cast<int64_t>(channel.size()), outFrames) << frames << " frames";
                    // Interpolation stays between neighbours; overlapping windows
                    // of a jagged signal may add up a little beyond it.
                    const float bound = frames < 16 ? 1.0f : 2.0f;
                    for (float v : channel) {
                        ASSERT_TRUE(std::fabs(v) <= bound) << frames << " -> " << outFrames << ": " << v;
                    }
                }
                if (frames < 16) {
                    EXPECT_FLOAT_EQ(out[1].back(), 0.25f) << frames << " -> " << outFrames;
                }
            }
        }
    }
}

// Ranges of 1 ... 20 frames covering the whole buffer, so that a read past
// either end leaves the allocation.
TEST(AudioEditorOpsStretch, ShortRangesAreStretchedWithoutReadingOutside)
{
    for (const StretchMode& mode : kModes) {
        for (int64_t frames = 1; frames <= 20; ++frames) {
            const AudioEditorBuffer buffer = test::noiseBuffer(frames, 2, static_cast<unsigned>(frames));
            for (int64_t percent : {25, 50, 100, 170, 400}) {
                for (int64_t semitones : {-12, 0, 5, 12}) {
                    const AudioEditorBuffer out = mode.run(buffer, {0, frames}, percent, semitones, 100);
                    const int64_t expected =
                        frames < 2 ? frames
                                   : std::max<int64_t>(1, std::llround(static_cast<double>(percent * frames) / 100.0));
                    ASSERT_EQ(out.frameCount(), expected) << mode.name << " " << frames << " frames";
                    for (float v : out.samples()) {
                        ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 4.0f) << mode.name << " " << frames;
                    }
                }
            }
        }
    }
}

// A ramp shows where each output frame was read: with a cycle of 1000 frames
// the crossfade is 250 and the step 750, and at 200 % each cycle starts 375
// input frames after the one before.
TEST(AudioEditorOpsStretch, CycleStretchLaysCyclesAtTheOutputStep)
{
    const AudioEditorBuffer input = ramp(10000);
    const AudioEditorBuffer out = AudioEditorOps::timeStretched(input, {0, 10000}, 200, 1000, 0, 0);
    ASSERT_EQ(out.frameCount(), 20000);
    struct Probe {
        int64_t frame;
        float value;
    };
    const Probe probes[] = {
        {0, 0.0f},            // the first cycle starts unfaded
        {749, 749.0f},        // its last frame before the next cycle starts
        {1000, 375 + 250.0f}, // cycle 1 alone, just past the crossfade
        {1499, 375 + 749.0f}, // its last frame before cycle 2
        {2000, 750 + 500.0f}, // cycle 2 (output 1500, input 750) alone
    };
    for (const Probe& p : probes)
        EXPECT_FLOAT_EQ(out.sample(p.frame, 0), p.value) << "frame " << p.frame;
    // In a crossfade the fade-out of cycle 0 (at 750 + i) and the fade-in of
    // cycle 1 (at 375 + i) sum to weights of 1.
    for (int64_t i : {0, 100, 249}) {
        const float in = (static_cast<float>(i) + 0.5f) / 250.0f;
        const float expected = (750.0f + static_cast<float>(i)) * (1.0f - in) + (375.0f + static_cast<float>(i)) * in;
        EXPECT_NEAR(out.sample(750 + i, 0), expected, 1e-3) << i;
    }
}

// Within a cycle the input is read at the pitch ratio: an octave up reads
// every other frame, a semitone down interpolates between frames.
TEST(AudioEditorOpsStretch, CycleStretchReadsEachCycleAtThePitchRatio)
{
    const AudioEditorBuffer input = ramp(10000);
    const AudioEditorBuffer up = AudioEditorOps::timeStretched(input, {0, 10000}, 100, 1000, 12, 0);
    ASSERT_EQ(up.frameCount(), 10000);
    EXPECT_FLOAT_EQ(up.sample(10, 0), 20.0f);
    EXPECT_FLOAT_EQ(up.sample(749, 0), 1498.0f);
    EXPECT_FLOAT_EQ(up.sample(1000, 0), 750.0f + 500.0f); // cycle 1 reads from 750
    // Reads past the input's end are silent.
    EXPECT_FLOAT_EQ(up.sample(9999, 0), 0.0f);

    const AudioEditorBuffer down = AudioEditorOps::timeStretched(input, {0, 10000}, 100, 1000, -1, 0);
    const double ratio = std::pow(2.0, -1.0 / 12.0);
    EXPECT_NEAR(down.sample(333, 0), 333.0 * ratio, 1e-3);
}

TEST(AudioEditorOpsStretch, CycleLengthIsClampedAndFadesSumToOne)
{
    const AudioEditorBuffer input = ramp(20000);
    auto stretched = [&](int64_t cycle) {
        return valuesOf(AudioEditorOps::timeStretched(input, {0, 20000}, 150, cycle, 0, 0));
    };
    EXPECT_EQ(stretched(30), stretched(50));
    EXPECT_NE(stretched(50), stretched(51));
    EXPECT_EQ(stretched(10000), stretched(8000));
    EXPECT_NE(stretched(8000), stretched(7999));

    // Constant input stays constant wherever cycles cover the output.
    const AudioEditorBuffer ones = bufferOf(std::vector<float>(8000, 1.0f), 1);
    for (int64_t cycle : {50, 333, 1000, 2400}) {
        const AudioEditorBuffer out = AudioEditorOps::timeStretched(ones, {0, 8000}, 300, cycle, 0, 0);
        for (int64_t f = 0; f < 20000; f += 7) {
            ASSERT_NEAR(out.sample(f, 0), 1.0f, 1e-5) << "cycle " << cycle << ", frame " << f;
        }
    }
}

TEST(AudioEditorOpsStretch, AutoCycleIsTheWholeNumberOfPeriodsNearest1000Frames)
{
    struct Case {
        const char* what;
        AudioEditorBuffer buffer;
        FrameRange range;
        int64_t cycle;
    };
    const Case cases[] = {
        {"period 100", tone(100, 44100, 2), {0, 44100}, 1000},
        {"period 300", tone(300, 44100, 1), {0, 44100}, 900},
        {"period 150", tone(150, 44100, 1), {0, 44100}, 1050},
        {"period 120 after period 300", twoTones(300, 120, 20000), {20000, 40000}, 960},
        {"period 300 before period 120", twoTones(300, 120, 20000), {0, 40000}, 900},
        {"period 2000, longer than 25 ms", tone(2000, 44100, 1), {0, 44100}, 1000},
        {"silence", bufferOf(std::vector<float>(44100, 0.0f), 1), {0, 44100}, 1000},
        {"noise", test::noiseBuffer(44100, 1), {0, 44100}, 1000},
        {"16 frames at 8000 Hz", tone(8, 16, 1, 8000), {0, 16}, 1000},
        {"empty range", tone(100, 4410, 1), {200, 200}, 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioEditorOps::autoCycle(c.buffer, c.range), c.cycle) << c.what;
}
