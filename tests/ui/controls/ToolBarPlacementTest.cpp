/*
 * Tests the pure arithmetic behind the toolbars: item sizes and a width go in, and one position,
 * width and shown flag per item come out, in input order. The top bar drops flagged right-hand
 * items from the left until the rest fits and never drops its left group. The slicer bar instead
 * keeps a leading run that fits at minimum widths, then shares the spare width in order. The
 * expected numbers are worked out by hand, with widths one point apart on either side of a limit.
 */
#include "ui/controls/ToolBarPlacement.h"

#include <gtest/gtest.h>

#include <vector>

namespace zorv::ui {
namespace {

// The flag puts an item in the right-hand group of a top bar, or makes it the trailing item of a
// slicer bar. A negative minimum means the same as the ideal width.
BarItemSize item(int ideal, bool flagged = false, int min = -1)
{
    return {ideal, 20, min < 0 ? ideal : min, flagged};
}

// --- Top bar ---------------------------------------------------------------

// Left: 50 and 30 (span 50 + 5 + 30 = 85); right: 40, 20, 60 (span 40 + 20 + 60 + 2 × 5 = 130).
// Both groups with the group gap of 12: 85 + 12 + 130 = 227.
const std::vector<BarItemSize> topItems = {item(50), item(40, true), item(30), item(20, true), item(60, true)};

struct TopBarCase {
    const char* name;
    int width;
    std::vector<bool> shown;
};

TEST(TopBarPlacement, DropsRightHandItemsLeftmostFirstUntilTheRestFits)
{
    // Without the 40-wide item the right group is 20 + 5 + 60 = 85, so it needs 85 + 12 + 85 =
    // 182. At 181 the 20 goes as well, and the last item alone needs 157.
    const std::vector<TopBarCase> cases = {
        {"exact width shows everything", 227, {true, true, true, true, true}},
        {"one point less drops the first right item", 226, {true, false, true, true, true}},
        {"room for the last two", 85 + 12 + 85, {true, false, true, true, true}},
        {"one less keeps only the last", 85 + 12 + 84, {true, false, true, false, true}},
        {"only the last", 85 + 12 + 60, {true, false, true, false, true}},
        {"no right item fits", 85 + 12 + 59, {true, false, true, false, false}},
        {"narrower than the left group", 40, {true, false, true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto placed = placeTopBar(topItems, c.width, 5, 12);
        ASSERT_EQ(placed.size(), topItems.size());
        for (std::size_t i = 0; i < placed.size(); ++i) {
            EXPECT_EQ(placed[i].shown, c.shown[i]) << "item " << i;
            if (!placed[i].shown) {
                EXPECT_EQ(placed[i].x, droppedOffset) << "item " << i;
            }
            // A dropped top bar item keeps its ideal width and only its position changes.
            EXPECT_EQ(placed[i].width, topItems[i].idealWidth);
        }
    }
}

TEST(TopBarPlacement, GroupsHugTheirEdgesWithTheirOwnGaps)
{
    const auto placed = placeTopBar(topItems, 300, 5, 12);
    EXPECT_EQ(placed[0].x, 0);
    // Item 1 belongs to the right group and takes no room on the left, so item 2 follows item 0
    // directly at 50 + 5.
    EXPECT_EQ(placed[2].x, 55);
    // Right group ends at 300: 60 at 240, 20 at 215, 40 at 170.
    EXPECT_EQ(placed[4].x, 240);
    EXPECT_EQ(placed[3].x, 215);
    EXPECT_EQ(placed[1].x, 170);
}

TEST(TopBarPlacement, LeftGroupAloneIsNeverDroppedAndMayOverflow)
{
    const std::vector<BarItemSize> leftOnly = {item(50), item(30)};
    // Even at width 0 the second item stays at 50 + 5, past the bar's edge.
    for (int width : {0, 10, 1000}) {
        const auto placed = placeTopBar(leftOnly, width, 5, 12);
        EXPECT_TRUE(placed[0].shown && placed[1].shown);
        EXPECT_EQ(placed[1].x, 55);
    }
}

// --- Slicer bar ------------------------------------------------------------

TEST(SlicerBarPlacement, KeepsTheLongestLeadingRunThatFitsAtMinimumWidths)
{
    // min widths 30, 20, 40; gap 4: need(1) = 30, need(2) = 54, need(3) = 98.
    const std::vector<BarItemSize> items = {item(50, false, 30), item(20), item(60, false, 40)};
    struct Case {
        int width;
        int fitted;
    };
    // Each need is tried exactly and one point short: 98 shows three items, 97 only two. At 29
    // even the first item misses its minimum of 30.
    for (const Case c : {Case{98, 3}, Case{97, 2}, Case{54, 2}, Case{53, 1}, Case{30, 1}, Case{29, 0}}) {
        SCOPED_TRACE(c.width);
        const auto placed = placeSlicerBar(items, c.width, 4, 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(placed[static_cast<std::size_t>(i)].shown, i < c.fitted) << "item " << i;
    }
}

TEST(SlicerBarPlacement, FirstItemTooWideShowsNothingAndPlacesEverythingOffTheLeftAtMinimumWidth)
{
    const std::vector<BarItemSize> items = {item(80, false, 60), item(10), item(30, true, 20)};
    // The second item needs only 10 points but is hidden too, because a run has to begin with the
    // first item.
    const auto placed = placeSlicerBar(items, 59, 4, 8);
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_FALSE(placed[i].shown);
        EXPECT_EQ(placed[i].x, droppedOffset);
        EXPECT_EQ(placed[i].width, items[i].minWidth);
    }
}

TEST(SlicerBarPlacement, SpareWidthGrowsFittedItemsInOrderUpToTheirIdealWidths)
{
    struct Case {
        const char* name;
        int spare;
        std::vector<int> widths;
    };
    // Three items of minimum 20 wanting 8, 8 and 8 more; gap 0.
    const std::vector<BarItemSize> items = {item(28, false, 20), item(28, false, 20), item(28, false, 20)};
    const std::vector<Case> cases = {
        {"none", 0, {20, 20, 20}},
        {"first takes all it can, second the rest", 10, {28, 22, 20}},
        {"all grown, the rest stays empty", 40, {28, 28, 28}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The minimums add up to 60. With 10 to spare the first item grows by its full 8 and the
        // second by the remaining 2; of 40 to spare only 24 can be used.
        const auto placed = placeSlicerBar(items, 60 + c.spare, 0, 0);
        for (std::size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(placed[i].width, c.widths[i]) << "item " << i;
        EXPECT_EQ(placed[1].x, placed[0].width);
        EXPECT_EQ(placed[2].x, placed[0].width + placed[1].width);
    }
}

TEST(SlicerBarPlacement, TrailingItemIsPinnedRightAndTakesNoRoomInTheRow)
{
    const std::vector<BarItemSize> items = {item(30), item(50, true), item(20)};
    // The pinned item starts at 300 - 50 = 250 whatever its place in the list.
    const auto placed = placeSlicerBar(items, 300, 6, 10);
    EXPECT_EQ(placed[0].x, 0);
    EXPECT_EQ(placed[1].x, 250);
    // The item after the trailing one continues from the same x.
    EXPECT_EQ(placed[2].x, 36);
}

TEST(SlicerBarPlacement, GapBeforeTrailingItemCountsAsTrailingGapButNeverLessThanGap)
{
    const std::vector<BarItemSize> items = {item(30), item(40, true)};
    // The gap before a trailing item that ends the run is the larger of the two gaps: 10 against 6
    // here, and 6 against 2 below.
    EXPECT_EQ(slicerBarNeed(items, 2, 6, 10), 30 + 40 + 10);
    EXPECT_EQ(slicerBarNeed(items, 2, 6, 2), 30 + 40 + 6);
    // The placement uses the same need, 30 + 40 + 10 = 80, so a width of 79 loses the trailing
    // item.
    EXPECT_TRUE(placeSlicerBar(items, 80, 6, 10)[1].shown);
    EXPECT_FALSE(placeSlicerBar(items, 79, 6, 10)[1].shown);
    // A trailing item that is not last in the run counts a plain gap.
    const std::vector<BarItemSize> more = {item(30), item(40, true), item(10)};
    EXPECT_EQ(slicerBarNeed(more, 3, 6, 10), 30 + 40 + 10 + 12);
}

TEST(BarIdealWidth, WithoutItemsIsTheSecondGap)
{
    // An empty bar has no gaps between items. Counting one gap fewer than items without a floor at
    // zero would give 12 - 7 = 5.
    EXPECT_EQ(barIdealWidth({}, 7, 12), 12);
    // Two items have one gap between them: 10 + 20 + 7, plus the second gap of 12.
    EXPECT_EQ(barIdealWidth({item(10), item(20)}, 7, 12), 49);
}

} // namespace
} // namespace zorv::ui
