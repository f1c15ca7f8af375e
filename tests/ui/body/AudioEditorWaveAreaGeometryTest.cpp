#include "ui/body/AudioEditorWaveAreaGeometry.h"

#include "BodyTestSupport.h"

#include <gtest/gtest.h>

namespace zorv::ui {
namespace {

namespace G = AudioEditorWaveAreaGeometry;

TEST(AudioEditorWaveAreaGeometry, gridCutsTheWholeFileIntoSixteenths)
{
    // Whole file visible: 15 lines, every fourth full, other even 0.75, odd 0.5.
    const auto lines = G::verticalGridLines(1600, FrameMapping{0, 1600, 400});
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], (G::VerticalGridLine{25, 0.5}));
    EXPECT_EQ(lines[1], (G::VerticalGridLine{50, 0.75}));
    EXPECT_EQ(lines[3], (G::VerticalGridLine{100, 1.0}));
    EXPECT_EQ(lines[14], (G::VerticalGridLine{375, 0.5}));
    EXPECT_TRUE(G::verticalGridLines(0, FrameMapping{0, 1, 400}).empty());
    // Zoomed in between two sixteenths: none.
    EXPECT_TRUE(G::verticalGridLines(1600, FrameMapping{110, 80, 400}).empty());
}

TEST(AudioEditorWaveAreaGeometry, gridLineAtTheRightEdgeIsLeftOutOneAtZeroIsKept)
{
    // Frame 100 (i = 1) lies at x = 0 and frame 200 at x = w.
    const auto lines = G::verticalGridLines(1600, FrameMapping{100, 100, 300});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].x, 0);
}

TEST(AudioEditorWaveAreaGeometry, markersKeepTheColumnsInsideTheAreaEachWithItsCount)
{
    using Columns = std::vector<G::MarkerColumn>;
    const FrameMapping map{0, 1000, 100}; // ten frames per point
    struct Case {
        const char* name;
        std::vector<int64_t> ascending;
        Columns expected;
    };
    const Case cases[] = {
        // Frame 990 rounds to x 99 (drawn in the last column); 995 rounds to 100 (left out).
        {"edges", {-20, 0, 500, 990, 995}, {{0.5, 1}, {50.5, 1}, {99.5, 1}}},
        // x 0.4 rounds down, x 0.5 away from zero: frames 0 ... 4 share the first column.
        {"shared columns", {0, 0, 3, 4, 5, 14, 15}, {{0.5, 4}, {1.5, 2}, {2.5, 1}}},
        {"before the view", {-100, -6}, {}},
        // x -0.4 rounds to 0, into the first column; -0.5 rounds away, out of the view.
        {"within half a point before the view", {-6, -5, -4}, {{0.5, 1}}},
        {"none", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(G::markerColumns(c.ascending, map), c.expected) << c.name;

    // Zoomed into 300 ... 400 at one frame per point: only those markers count.
    std::vector<int64_t> every(100'000);
    for (size_t i = 0; i < every.size(); ++i)
        every[i] = int64_t(i / 2);
    const Columns zoomed = G::markerColumns(every, FrameMapping{300, 100, 100});
    ASSERT_EQ(zoomed.size(), 100u); // frame 400 lands at x 100, beyond the last column
    EXPECT_EQ(zoomed.front(), (G::MarkerColumn{0.5, 2}));
    EXPECT_EQ(zoomed.back(), (G::MarkerColumn{99.5, 2}));
}

// The loop's points drawn as markers round into their columns as markers
// do: one less than half a point before the view is drawn in its first column.
TEST(AudioEditorWaveAreaGeometry, loopPointsWithinHalfAPointBeforeTheViewAreDrawnInItsFirstColumn)
{
    using Columns = std::vector<G::MarkerColumn>;
    test::BodyModel model;
    model.loadSilence(1000);
    // Frames 300 ... 400 over 25 points: four frames to a point.
    model->zoom.set(10);
    model->centerFrame.set(350);
    struct Case {
        FrameRange loop;
        Columns expected;
    };
    // Frame 298 lies at x -0.5, 299 at -0.25, 350 at 12.5.
    const Case cases[] = {
        {{298, 350}, {{13.5, 1}}},
        {{299, 350}, {{0.5, 1}, {13.5, 1}}},
    };
    for (const Case& c : cases) {
        model->loopPoints.set(c.loop);
        EXPECT_EQ(G::markerColumns(*model, 25), c.expected) << c.loop.lower;
    }
}

TEST(AudioEditorWaveAreaGeometry, selectionSpanUsesTheLastSelectionWhileItFades)
{
    const FrameMapping map{0, 1000, 500};
    const auto current = G::selectionSpan(FrameRange{100, 300}, FrameRange{0, 10}, map);
    ASSERT_TRUE(current);
    EXPECT_DOUBLE_EQ(current->x0, 50);
    EXPECT_DOUBLE_EQ(current->x1, 150);
    EXPECT_TRUE(current->current);
    const auto fading = G::selectionSpan(std::nullopt, FrameRange{0, 10}, map);
    ASSERT_TRUE(fading);
    EXPECT_FALSE(fading->current);
    EXPECT_FALSE(G::selectionSpan(std::nullopt, std::nullopt, map));
    // Entirely outside the window: an empty span at the edge.
    const auto outside = G::selectionSpan(FrameRange{2000, 3000}, std::nullopt, map);
    ASSERT_TRUE(outside);
    EXPECT_FALSE(outside->visible());
    EXPECT_DOUBLE_EQ(outside->x0, 500);
}

TEST(AudioEditorWaveAreaGeometry, levelLinesStandAtMinusThreeAndSixForEveryZoom)
{
    for (int zoom = -12; zoom <= 36; zoom += 3) {
        const auto lines = G::laneLines(200, zoom);
        EXPECT_EQ(lines.centre, 100) << zoom;
        EXPECT_EQ(lines.levels, (std::array<double, 4>{171, 29, 150, 50})) << zoom;
    }
}

TEST(AudioEditorWaveAreaGeometry, cursorColumnStaysInsideTheArea)
{
    EXPECT_EQ(G::cursorColumn(0, 300), 0);
    EXPECT_EQ(G::cursorColumn(120.5, 300), 121);
    EXPECT_EQ(G::cursorColumn(300, 300), 299);
    EXPECT_FALSE(G::cursorColumn(300.01, 300));
    EXPECT_FALSE(G::cursorColumn(-0.01, 300));
}

TEST(AudioEditorWaveAreaGeometry, resizeBadgeStandsOnTheUpperMinusThreeLine)
{
    EXPECT_EQ(G::resizeBadge(150, 300, 200, 0), QRectF(139, 17, 22, 12));
    EXPECT_EQ(G::resizeBadge(3, 300, 200, 0).x(), 0);
    EXPECT_EQ(G::resizeBadge(299, 300, 200, 0).x(), 278);
    EXPECT_EQ(G::resizeBadge(150, 300, 85, 0).y(), 0);
    EXPECT_EQ(G::resizeBadge(150, 300, 200, 12).y(), 17);
}

} // namespace
} // namespace zorv::ui
