/*
 * Runs generated sine waves through SampleRateConverter::convert, between 44100 and 48000 Hz, and
 * compares the output with a sine computed directly at the target rate. The helpers build the
 * signal and reduce a range of it to a level or a number of sign changes, so a failure tells
 * level, frequency and phase apart. The later tests check how the requested frame count shapes the
 * output and which setups give nullopt.
 */
#include "platform/numeric/SampleRateConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

using namespace zorv::platform;

namespace {

std::vector<float> sine(std::size_t frames, double frequency, double rate, double amplitude)
{
    std::vector<float> x(frames);
    for (std::size_t i = 0; i < frames; ++i)
        x[i] = float(amplitude * std::sin(2.0 * std::numbers::pi * frequency * double(i) / rate));
    return x;
}

// Covers the half-open range [from, to). The range must not be empty, or the division is zero by
// zero and yields NaN.
double rms(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(x[i]) * double(x[i]);
    return std::sqrt(sum / double(to - from));
}

// Counts neighbours whose signs differ, taking zero as positive: -0.1, 0, 0.1 is one crossing, not
// two. A range of n samples has n - 1 pairs.
int zeroCrossings(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    int count = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        count += (x[i - 1] < 0.0f) != (x[i] < 0.0f);
    return count;
}

} // namespace

TEST(SampleRateConverter, OneSecondOfSineKeepsFrequencyLevelAndPhaseBothWays)
{
    struct Case {
        double from, to;
    };
    for (const Case c : {Case{44100, 48000}, Case{48000, 44100}}) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        const auto input = sine(std::size_t(c.from), 1000.0, c.from, 0.5);
        const auto count = std::size_t(c.to);
        const auto out = SampleRateConverter::convert(input, c.from, c.to, count);
        ASSERT_TRUE(out.has_value());
        ASSERT_EQ(out->size(), count);

        // Away from the edges, where the cut-off sine rings.
        const std::size_t from = 200, to = count - 200;
        // The input loses 200 frames at each end as well, so both levels come from the steady
        // part. A 0.1 dB difference is an amplitude ratio of about 1.012.
        const double levelDb = 20.0 * std::log10(rms(*out, from, to) / rms(input, from, std::size_t(c.from) - from));
        EXPECT_LT(std::abs(levelDb), 0.1);
        // 1 kHz crosses zero twice per millisecond.
        EXPECT_NEAR(zeroCrossings(*out, from, to), 2000.0 * double(to - from) / c.to, 1.0);
        // In phase: soxr's output is delay-compensated, so output frame i is
        // the sine at time i / to.
        const auto ideal = sine(count, 1000.0, c.to, 0.5);
        // Catches a shift that level and crossings would miss: one frame late at 48000 Hz turns a
        // 1 kHz sine by 7.5 degrees, an error of up to about 0.065 at amplitude 0.5.
        double worst = 0.0;
        for (std::size_t i = from; i < to; ++i)
            worst = std::max(worst, double(std::abs((*out)[i] - ideal[i])));
        EXPECT_LT(worst, 1e-5);
    }
}

TEST(SampleRateConverter, TheFilterTailIsFlushedNotLost)
{
    // The last few hundred output frames come only from flushing soxr at the
    // end; without the flush they would be padding zeros.
    const auto input = sine(44100, 1000.0, 44100, 0.5);
    const auto out = SampleRateConverter::convert(input, 44100, 48000, 48000);
    ASSERT_TRUE(out.has_value());
    const auto ideal = sine(48000, 1000.0, 48000, 0.5);
    // Stops 100 frames before the end, where the input breaks off and the output no longer follows
    // an endless sine.
    for (std::size_t i = 47000; i < 47900; ++i)
        ASSERT_NEAR((*out)[i], ideal[i], 1e-4) << "frame " << i;
}

TEST(SampleRateConverter, OutputIsCutOrZeroPaddedToTheCount)
{
    const auto input = sine(4410, 440.0, 44100, 0.5);
    const auto natural = SampleRateConverter::convert(input, 44100, 48000, 4800);
    ASSERT_TRUE(natural.has_value());

    const auto cut = SampleRateConverter::convert(input, 44100, 48000, 100);
    ASSERT_TRUE(cut.has_value());
    ASSERT_EQ(cut->size(), 100u);
    // Exact equality holds because the count decides only how many frames come back, not their
    // values.
    EXPECT_EQ(*cut, std::vector<float>(natural->begin(), natural->begin() + 100));

    const auto padded = SampleRateConverter::convert(input, 44100, 48000, 10000);
    ASSERT_TRUE(padded.has_value());
    ASSERT_EQ(padded->size(), 10000u);
    EXPECT_EQ(std::vector<float>(padded->begin(), padded->begin() + 4800), *natural);
    // soxr makes exactly 4410 x 48000 / 44100 = 4800 frames; the rest is padding.
    EXPECT_EQ(std::vector<float>(padded->begin() + 4800, padded->end()), std::vector<float>(10000 - 4800, 0.0f));
}

TEST(SampleRateConverter, AnswersNothingForSetupsItCannotConvert)
{
    const auto input = sine(1000, 440.0, 44100, 0.5);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::size_t frames;
        double from, to;
        std::size_t count;
    };
    // Each row spoils one argument and keeps the others valid, so a failure points at that
    // argument.
    const Case cases[] = {
        {"count 0", 1000, 44100, 48000, 0},
        {"empty input", 0, 44100, 48000, 100},
        {"source rate 0", 1000, 0, 48000, 100},
        {"target rate 0", 1000, 44100, 0, 100},
        {"negative source rate", 1000, -44100, 48000, 100},
        {"negative target rate", 1000, 44100, -48000, 100},
        {"NaN rate", 1000, nan, 48000, 100},
        {"infinite rate", 1000, 44100, inf, 100},
    };
    // A row's frames may not exceed the 1000 samples of input, since the span takes pointer and
    // length as given.
    for (const Case& c : cases)
        EXPECT_EQ(SampleRateConverter::convert(std::span(input.data(), c.frames), c.from, c.to, c.count),
                  std::nullopt)
            << c.name;
}
