/*
 * Checks the numbers behind the rulers without painting anything: time ticks and labels, frequency
 * marks and level marks. The time scale picks a round step from the window's length and its width
 * in points, cuts that step into minor divisions, then places ticks and labels along the window.
 * Frequency marks turn a sample rate and a height into labelled rows, while the level items repeat
 * one set of marks in each lane, mirrored about its centre.
 */
#include "ui/body/AudioEditorFrequencyMarks.h"
#include "ui/body/AudioEditorLevelRulerItems.h"
#include "ui/body/AudioEditorTimeRulerScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zorv::ui {
namespace {

using Scale = AudioEditorTimeRulerScale;

// The length is in the unit given beside it, seconds or frames. The minor step is not listed
// because it must equal the step over the divisions.
struct StepCase {
    double length;
    double width;
    AudioEditorTimeUnit unit;
    double step;
    int64_t divisions;
};

// Steps are 1, 2 or 5 times a power of ten, widened until the labels have room: 300 s over 100
// points takes 500, which spans 167 points, where 200 would span only 67. A step of 0.2 s is cut
// in four, but one of 2 frames only in two and one of 1 frame not at all, as a finer tick would
// fall between frames.
TEST(AudioEditorTimeRulerScale, stepsAreRoundAndNeverSplitAFrame)
{
    const StepCase cases[] = {
        {10.0, 1000, AudioEditorTimeUnit::seconds, 1.0, 5},
        {44100, 900, AudioEditorTimeUnit::samples, 5000, 5},
        {16, 1000, AudioEditorTimeUnit::samples, 2, 2},
        {16, 2000, AudioEditorTimeUnit::samples, 1, 1},
        {1e-9, 1000, AudioEditorTimeUnit::seconds, 1e-6, 5},
        {2.0, 1000, AudioEditorTimeUnit::seconds, 0.2, 4},
        {300, 100, AudioEditorTimeUnit::seconds, 500, 5},
        // a width of 0 counts as 1 point
        {1.0, 0, AudioEditorTimeUnit::seconds, 100, 5},
    };
    for (const StepCase& c : cases) {
        const auto s = Scale::step(c.length, c.width, c.unit);
        ASSERT_TRUE(s) << c.length;
        // The tolerance scales with the step, since the cases run from 1e-6 to 5000.
        EXPECT_NEAR(s->step, c.step, c.step * 1e-9) << c.length << " over " << c.width;
        EXPECT_EQ(s->divisions, c.divisions) << c.length << " over " << c.width;
        EXPECT_NEAR(s->minor, c.step / static_cast<double>(c.divisions), 1e-12);
    }
}

TEST(AudioEditorTimeRulerScale, aWindowThatIsNotANumberDrawsNothing)
{
    // A sample rate of 0 in seconds: no step, no ticks, no labels.
    const Scale scale = Scale::make(0, 1000, 500, AudioEditorTimeUnit::seconds, 0);
    EXPECT_TRUE(scale.ticks.empty());
    EXPECT_TRUE(scale.labels.empty());
    // 1000 frames divided by a rate of 0 is infinite in floating point, so an infinite length must
    // give no step rather than a huge one.
    EXPECT_FALSE(Scale::step(std::numeric_limits<double>::infinity(), 500, AudioEditorTimeUnit::seconds));
}

std::vector<std::string> texts(const Scale& scale)
{
    std::vector<std::string> out;
    for (const auto& label : scale.labels)
        out.push_back(label.text);
    return out;
}

TEST(AudioEditorTimeRulerScale, labelsTheStartOfTheFileInEitherUnit)
{
    // 10 s at 1000 Hz over 1000 points: majors every second, minors every 0.2 s.
    const Scale seconds = Scale::make(0, 10000, 1000, AudioEditorTimeUnit::seconds, 1000);
    ASSERT_FALSE(seconds.labels.empty());
    EXPECT_EQ(seconds.labels.front().text, "0 s");
    EXPECT_EQ(seconds.labels[1].text, "1 s");
    EXPECT_DOUBLE_EQ(seconds.labels[1].x, 100.0);
    ASSERT_GE(seconds.ticks.size(), 6u);
    EXPECT_TRUE(seconds.ticks[0].major);
    // Ticks stand half a point to the right of their position and labels do not: 0.2 s at 100
    // points a second is 20, which puts the first minor tick at 20.5.
    EXPECT_DOUBLE_EQ(seconds.ticks[0].x, 0.5);
    EXPECT_FALSE(seconds.ticks[1].major);
    EXPECT_DOUBLE_EQ(seconds.ticks[1].x, 20.5);
    // Five minors of 0.2 s lead to the next major, at 1 s.
    EXPECT_TRUE(seconds.ticks[5].major);

    const Scale samples = Scale::make(0, 44100, 900, AudioEditorTimeUnit::samples, 44100);
    EXPECT_EQ(texts(samples).front(), "0");
    EXPECT_EQ(texts(samples)[1], "5000");
}

TEST(AudioEditorTimeRulerScale, positionsJustBelowZeroStillCountFurtherOnesDoNot)
{
    // A window starting a hair before zero keeps the zero tick; one starting
    // well before it shows nothing below zero.
    const Scale hair = Scale::make(-5e-10, 10000, 1000, AudioEditorTimeUnit::samples, 1000);
    EXPECT_EQ(texts(hair).front(), "0");
    // At 10 frames to a point, frame 0 lies 2000 / 10 = 200 points into the window, so no tick may
    // stand left of that.
    const Scale before = Scale::make(-2000, 10000, 1000, AudioEditorTimeUnit::samples, 1000);
    EXPECT_EQ(texts(before).front(), "0");
    for (const auto& tick : before.ticks)
        EXPECT_GE(tick.x, 200.0);
}

TEST(AudioEditorTimeRulerScale, deepestZoomLabelsEveryFrameWithoutMinorTicks)
{
    // 16 frames over 2000 points leave 125 points for each, enough for a step of one frame.
    const Scale scale = Scale::make(100, 16, 2000, AudioEditorTimeUnit::samples, 44100);
    ASSERT_GE(scale.labels.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(scale.labels[i].text, std::to_string(100 + i));
    EXPECT_TRUE(std::all_of(scale.ticks.begin(), scale.ticks.end(), [](const auto& t) { return t.major; }));
}

TEST(AudioEditorTimeRulerScale, labelsAMinuteOnInMinutes)
{
    // 2 minutes at 1 kHz over 300 points: a 50 s step; the positions run to
    // two minor steps past the window, so 2:30 (x 375) is not visited.
    const Scale scale = Scale::make(0, 120000, 300, AudioEditorTimeUnit::seconds, 1000);
    EXPECT_EQ(texts(scale), (std::vector<std::string>{"0 s", "50 s", "1:40"}));
    // 300 points over 120 s are 2.5 points a second, and 100 s × 2.5 = 250.
    EXPECT_DOUBLE_EQ(scale.labels[2].x, 250.0);
}

TEST(AudioEditorFrequencyMarks, standTwelvePointsApartBelowNinetySevenPercentOfNyquist)
{
    using Marks = std::vector<AudioEditorFrequencyMark>;
    // The scale is logarithmic: each doubling climbs about 33 points here, as from 289 at 50 Hz to
    // 256 at 100 Hz. 20k stays because it is below 0.97 × 22050 = 21388.
    EXPECT_EQ(frequencyMarks(44100, 300), (Marks{{"50", 289}, {"100", 256}, {"200", 224}, {"500", 180}, {"1k", 147},
                                                 {"2k", 114}, {"5k", 71}, {"10k", 38}, {"20k", 5}}));
    EXPECT_EQ(frequencyMarks(8000, 200),
              (Marks{{"50", 190}, {"100", 160}, {"200", 130}, {"500", 90}, {"1k", 60}, {"2k", 30}}));
    // In 100 points a doubling is only about 11, so 100, 1k and 10k fall too close to the mark
    // before them. The distance counts from the last mark kept, which lets 200 in at 22 points
    // from 50.
    std::vector<std::string> low;
    for (const auto& mark : frequencyMarks(44100, 100))
        low.push_back(mark.label);
    EXPECT_EQ(low, (std::vector<std::string>{"50", "200", "500", "2k", "5k", "20k"}));
    EXPECT_TRUE(frequencyMarks(0, 300).empty());
}

TEST(AudioEditorLevelRulerItems, monoLaneOfTwoHundredPoints)
{
    const auto items = levelRulerItems(1, 200, 0);
    ASSERT_EQ(items.size(), 10u);
    std::vector<double> above, below;
    // Items come in pairs for each mark, the one below the centre first. The -3 dB mark is 70.79
    // from the centre at 100, giving 171 and 29, while the lower edge tick is held on the last
    // row, 199.
    for (std::size_t i = 0; i < items.size(); ++i)
        (i % 2 == 0 ? below : above).push_back(items[i].tickY);
    EXPECT_EQ(above, (std::vector<double>{0, 29, 50, 65, 75}));
    EXPECT_EQ(below, (std::vector<double>{199, 171, 150, 135, 125}));
    EXPECT_EQ(items[0].text, "0");
    EXPECT_DOUBLE_EQ(items[0].labelTop, 191); // the bottom "0" stands above its tick
    EXPECT_DOUBLE_EQ(items[1].labelTop, 0);   // the top one hangs below it
    EXPECT_EQ(items[8].text, "-12");
}

// With half lanes of 15 points, -3 dB would stand only 4.4 points from the edge mark and is
// skipped; -6 is 7.5 away and kept.
TEST(AudioEditorLevelRulerItems, lanesShareTheMarksAndFollowTheZoom)
{
    auto labels = [](const std::vector<AudioEditorLevelRulerItem>& items) {
        std::vector<std::string> out;
        for (const auto& item : items)
            out.push_back(item.text);
        return out;
    };
    // Two lanes of 30 points: 0 and -6 on each side of both centres.
    EXPECT_EQ(labels(levelRulerItems(2, 60, 0)),
              (std::vector<std::string>{"0", "0", "-6", "-6", "0", "0", "-6", "-6"}));
    // The border of the two lanes carries both edge marks, one label each side.
    const auto two = levelRulerItems(2, 60, 0);
    EXPECT_DOUBLE_EQ(two[0].tickY, 30);
    // Each lane yields four items, so 4 + 1 is the second lane's upper edge mark.
    EXPECT_DOUBLE_EQ(two[4 + 1].tickY, 30);
    EXPECT_DOUBLE_EQ(two[0].labelTop, 21);
    EXPECT_DOUBLE_EQ(two[5].labelTop, 30);
    // The lane edge reads the negated zoom, and levels above zero carry a plus sign.
    EXPECT_EQ(levelRulerItems(1, 200, 6).front().text, "-6");
    EXPECT_EQ(levelRulerItems(1, 200, -12).front().text, "+12");
    EXPECT_EQ(levelRulerItems(1, 200, -12).back().text, "0");
    // No channels still draws one lane.
    EXPECT_EQ(levelRulerItems(0, 200, 0), levelRulerItems(1, 200, 0));
}

} // namespace
} // namespace zorv::ui
