/*
 * Checks how a frame position becomes text, either as a rounded sample number or as a time in
 * seconds. Times of at least 60 seconds that have a minute form show minutes, and everything else,
 * negative times included, uses plain seconds.
 */
#include "audio/buffer/AudioEditorTimeUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

using namespace zorv;

TEST(AudioEditorTimeUnit, FormatsPositions)
{
    struct Case {
        AudioEditorTimeUnit unit;
        double frames;
        int64_t sampleRate;
        const char* expected;
    };
    const AudioEditorTimeUnit s = AudioEditorTimeUnit::seconds;
    // The form is chosen before rounding: 2645999 / 44100 is just under 60 and stays short
    // although it prints as 60.000. Minutes are not carried into hours. A rate of zero or below
    // counts as 1, so 90 frames at rate 0 are 90 seconds, shown as 1:30.000.
    const Case cases[] = {
        {s, 0, 44100, "0.000 s"},
        {s, 66150, 44100, "1.500 s"},
        {s, 2645900, 44100, "59.998 s"},
        // Still below a minute, so the short form, whose decimals round up.
        {s, 2645999, 44100, "60.000 s"},
        {s, 2646000, 44100, "1:00.000"},
        {s, 2712150, 44100, "1:01.500"},
        {s, 3600.0 * 44100, 44100, "60:00.000"},
        // 60.0625 s: the half millisecond rounds away from zero.
        {s, 961, 16, "1:00.063"},
        {s, -44100, 44100, "-1.000 s"},
        {s, -3.0 * 60 * 44100, 44100, "-180.000 s"},
        {s, 90, 0, "1:30.000"},
        {s, 30, -44100, "30.000 s"},
        {s, 0.5, 1000, "0.001 s"},
        {AudioEditorTimeUnit::samples, 1234.6, 44100, "1235"},
        {AudioEditorTimeUnit::samples, 1234.4, 44100, "1234"},
        {AudioEditorTimeUnit::samples, 0, 0, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.unit.format(c.frames, c.sampleRate), c.expected) << c.frames << " at " << c.sampleRate;
}

TEST(AudioEditorTimeUnit, PositionsWithoutAMinuteTextUseTheShortForm)
{
    const AudioEditorTimeUnit s = AudioEditorTimeUnit::seconds;
    EXPECT_EQ(s.format(std::nan(""), 44100), "nan s");
    EXPECT_EQ(s.format(std::numeric_limits<double>::infinity(), 44100), "inf s");
    // The minutes of 1e30 seconds would not fit in an int64_t, so the short form prints the exact
    // value of the double.
    EXPECT_EQ(s.format(1e30, 1), "1000000000000000019884624838656.000 s");
}

TEST(AudioEditorTimeUnit, HashesByCase)
{
    std::unordered_set<AudioEditorTimeUnit> set{AudioEditorTimeUnit::seconds, AudioEditorTimeUnit::samples,
        AudioEditorTimeUnit::seconds};
    EXPECT_EQ(set.size(), 2u);
}
