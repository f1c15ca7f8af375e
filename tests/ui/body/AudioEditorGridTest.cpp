#include "ui/body/AudioEditorLevelGrid.h"
#include "ui/body/AudioEditorTimeGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zorv::ui {
namespace {

struct LabelCase {
    double seconds;
    double step;
    const char* text;
};

TEST(AudioEditorTimeGrid, labelsEveryRangeOfTimesAndSteps)
{
    const LabelCase cases[] = {
        // zero, including what rounding leaves of it
        {0.0, 1.0, "0 s"},
        {5e-10, 0.001, "0 s"},
        {-5e-10, 10.0, "0 s"},
        // milliseconds while time and step are below a second
        {0.3, 0.1, "300 ms"},
        {0.25, 0.05, "250 ms"},
        {0.0125, 0.0005, "12.5 ms"},
        {0.001, 0.001, "1 ms"},
        {0.999, 0.001, "999 ms"},
        // a step of a second or more keeps a sub-second time in seconds
        {0.75, 1.0, "1 s"},
        // seconds with the decimals the step needs
        {3.0, 1.0, "3 s"},
        {12.0, 2.0, "12 s"},
        {1.5, 0.5, "1.5 s"},
        {2.0, 0.2, "2.0 s"},
        {1.25, 0.05, "1.25 s"},
        {1.37, 0.01, "1.37 s"},
        {1.001, 0.001, "1.001 s"},
        {1.0001, 0.0001, "1.000 s"},
        {59.5, 0.5, "59.5 s"},
        // minutes and seconds from a minute on
        {60.0, 0.5, "1:00.0"},
        {90.0, 10.0, "1:30"},
        {75.5, 0.5, "1:15.5"},
        {61.25, 0.05, "1:01.25"},
        {61.001, 0.001, "1:01.001"},
        {3600.0, 60.0, "60:00"},
    };
    for (const LabelCase& c : cases)
        EXPECT_EQ(AudioEditorTimeGrid::label(c.seconds, c.step), c.text) << c.seconds << " s, step " << c.step;
}

TEST(AudioEditorTimeGrid, decimalsFollowTheStep)
{
    const std::vector<std::pair<double, int>> cases = {
        {5.0, 0}, {1.0, 0}, {0.5, 1}, {0.2, 1}, {0.1, 1}, {0.05, 2},
        {0.02, 2}, {0.01, 2}, {0.005, 3}, {0.001, 3}, {1e-6, 3},
    };
    for (auto [step, d] : cases)
        EXPECT_EQ(AudioEditorTimeGrid::decimals(step), d) << step;
}

TEST(AudioEditorLevelGrid, candidatesStartAtTheMultipleOfThreeAtTheLaneEdge)
{
    using Five = std::array<double, 5>;
    EXPECT_EQ(AudioEditorLevelGrid::candidates(0), (Five{0, -3, -6, -9, -12}));
    EXPECT_EQ(AudioEditorLevelGrid::candidates(6), (Five{-6, -9, -12, -15, -18}));
    EXPECT_EQ(AudioEditorLevelGrid::candidates(-6), (Five{6, 3, 0, -3, -6}));
    EXPECT_EQ(AudioEditorLevelGrid::candidates(4), (Five{-6, -9, -12, -15, -18}));
    EXPECT_EQ(AudioEditorLevelGrid::candidates(36), (Five{-36, -39, -42, -45, -48}));
}

struct MarksCase {
    double half;
    double gain;
    std::vector<std::pair<double, double>> expected; // (db, offset)
};

TEST(AudioEditorLevelGrid, marksKeepTheirSpacingAndStopNearTheCentre)
{
    const MarksCase cases[] = {
        {100, 0, {{0, 100}, {-3, 70.79}, {-6, 50.12}, {-9, 35.48}, {-12, 25.12}}},
        {20, 0, {{0, 20}, {-6, 10.02}}},
        {10, 0, {{0, 10}, {-9, 3.548}}},
        {2, 0, {}},
        // zoomed in: the edge reads -6; zoomed out: +12 down to 0
        {100, 6, {{-6, 100}, {-9, 70.79}, {-12, 50.12}, {-15, 35.48}, {-18, 25.12}}},
        {100, -12, {{12, 100}, {9, 70.79}, {6, 50.12}, {3, 35.48}, {0, 25.12}}},
        // lanes of 30 points: only 0 and -6
        {15, 0, {{0, 15}, {-6, 7.518}}},
    };
    for (const MarksCase& c : cases) {
        const auto marks = AudioEditorLevelGrid::marks(c.half, c.gain, 6);
        ASSERT_EQ(marks.size(), c.expected.size()) << "half " << c.half << " gain " << c.gain;
        for (std::size_t i = 0; i < marks.size(); ++i) {
            EXPECT_EQ(marks[i].db, c.expected[i].first) << "half " << c.half << " #" << i;
            EXPECT_NEAR(marks[i].offset, c.expected[i].second, 0.01) << "half " << c.half << " #" << i;
        }
    }
}

TEST(AudioEditorLevelGrid, aCandidateTooCloseToTheLastIsSkippedNotFinal)
{
    // With a spacing of 30 in a 100-point half lane, -3 (70.8) is skipped but
    // -6 (50.1) is still taken: a skip does not end the list.
    const auto marks = AudioEditorLevelGrid::marks(100, 0, 30);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[1].db, -6);
}

} // namespace
} // namespace zorv::ui
