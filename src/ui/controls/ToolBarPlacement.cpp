/*
 * Works out, in plain integer arithmetic, which bar items are shown and at what x and width. Each
 * placement function first finds how many items fit, then assigns positions, and returns its
 * result in the order of its input, so callers can match the two by index. Nothing is kept between
 * calls.
 */
#include "ui/controls/ToolBarPlacement.h"

#include <algorithm>
#include <cstddef>

namespace zorv::ui {

namespace {

// Ideal widths of items[indices[first...]] with gaps between them.
int span(const std::vector<BarItemSize>& items, const std::vector<std::size_t>& indices, std::size_t first, int gap)
{
    // An empty tail has no gaps; without this return the gap count below would come out as -1.
    if (first >= indices.size())
        return 0;
    int sum = 0;
    for (std::size_t j = first; j < indices.size(); ++j)
        sum += items[indices[j]].idealWidth;
    return sum + gap * static_cast<int>(indices.size() - first - 1);
}

} // namespace

std::vector<BarItemPlacement> placeTopBar(const std::vector<BarItemSize>& items, int width, int gap, int groupGap)
{
    std::vector<std::size_t> left, right;
    for (std::size_t i = 0; i < items.size(); ++i)
        (items[i].flagged ? right : left).push_back(i);

    const int leftSpan = span(items, left, 0, gap);
    // k is the first right-hand item kept, and right.size() means none fits. Longer tails are
    // tried first. With a left span of 100, right items 40 and 30, gap 5 and groupGap 10, all need
    // 185; at width 150 only the 30 stays, needing 140.
    std::size_t k = right.size();
    for (std::size_t j = 0; j < right.size(); ++j) {
        if (leftSpan + groupGap + span(items, right, j, gap) <= width) {
            k = j;
            break;
        }
    }

    std::vector<BarItemPlacement> placed(items.size());
    int x = 0;
    for (std::size_t i : left) {
        placed[i] = {true, x, items[i].idealWidth};
        x += items[i].idealWidth + gap;
    }
    x = width;
    // The test runs before the decrement, so the body sees the last index down to k and stops
    // cleanly when k is 0.
    for (std::size_t j = right.size(); j-- > k;) {
        const std::size_t i = right[j];
        x -= items[i].idealWidth;
        placed[i] = {true, x, items[i].idealWidth};
        x -= gap;
    }
    for (std::size_t j = 0; j < k; ++j)
        placed[right[j]] = {false, droppedOffset, items[right[j]].idealWidth};
    return placed;
}

int slicerBarNeed(const std::vector<BarItemSize>& items, int count, int gap, int trailingGap)
{
    if (count <= 0)
        return 0;
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += items[static_cast<std::size_t>(i)].minWidth;
    sum += gap * (count - 1);
    // Only a flagged item ending the run widens its gap: minimum widths 50 and 30 with gap 4 and
    // trailingGap 12 need 80 + 4 + 8 = 92.
    if (items[static_cast<std::size_t>(count - 1)].flagged)
        sum += std::max(0, trailingGap - gap);
    return sum;
}

std::vector<BarItemPlacement> placeSlicerBar(const std::vector<BarItemSize>& items, int width, int gap,
                                             int trailingGap)
{
    const int n = static_cast<int>(items.size());
    int fitted = 0;
    for (int m = n; m >= 1; --m) {
        if (slicerBarNeed(items, m, gap, trailingGap) <= width) {
            fitted = m;
            break;
        }
    }

    std::vector<BarItemPlacement> placed(items.size());
    int spare = width - slicerBarNeed(items, fitted, gap, trailingGap);
    for (std::size_t i = 0; i < items.size(); ++i)
        placed[i].width = items[i].minWidth;
    // Earlier items take the spare width first: with 20 to spare and room to grow by 15 and 10,
    // they gain 15 and 5.
    for (int c = 0; c < fitted; ++c) {
        const auto i = static_cast<std::size_t>(c);
        const int add = std::min(std::max(spare, 0), items[i].idealWidth - items[i].minWidth);
        spare -= add;
        placed[i].width += add;
    }

    int x = 0;
    for (int c = 0; c < n; ++c) {
        auto& p = placed[static_cast<std::size_t>(c)];
        if (c >= fitted) {
            p.x = droppedOffset;
        } else if (items[static_cast<std::size_t>(c)].flagged) {
            // x stays put. When this item ends the run, slicerBarNeed has already reserved its
            // width and gap, so the row stops short of it.
            p.shown = true;
            p.x = width - p.width;
        } else {
            p.shown = true;
            p.x = x;
            x += p.width + gap;
        }
    }
    return placed;
}

int barIdealWidth(const std::vector<BarItemSize>& items, int gap, int secondGap)
{
    int sum = 0;
    for (const auto& item : items)
        sum += item.idealWidth;
    // The max keeps an empty bar from subtracting a gap.
    return sum + gap * std::max(0, static_cast<int>(items.size()) - 1) + secondGap;
}

} // namespace zorv::ui
