/*
 * Turns the level grid of one lane into labels and ticks for all lanes, mirrored about each centre
 * line. The marks are computed once, since the lanes have equal heights.
 */
#include "ui/body/AudioEditorLevelRulerItems.h"

#include "platform/text/NumberFormat.h"
#include "ui/body/AudioEditorLevelGrid.h"
#include "ui/kit/FrameMapping.h"

#include <algorithm>

namespace zorv::ui {

namespace {

constexpr double labelHeight = 9.0;
constexpr double markSpacing = 6.0;

} // namespace

std::string levelLabel(double db)
{
    // At a zoom of 0 the grid's top level is -0.0, which compares equal to 0 here; the format
    // below would write it as "-0".
    if (db == 0)
        return "0";
    return db > 0 ? platform::formatC("+%.0f", db) : platform::formatC("%.0f", db);
}

std::vector<AudioEditorLevelRulerItem> levelRulerItems(int64_t channels, double height, double gainDb)
{
    const int64_t lanes = std::max<int64_t>(1, channels);
    const double lane = height / static_cast<double>(lanes);
    const auto marks = AudioEditorLevelGrid::marks(lane / 2, gainDb, markSpacing);
    std::vector<AudioEditorLevelRulerItem> items;
    items.reserve(static_cast<std::size_t>(lanes) * marks.size() * 2);
    for (int64_t c = 0; c < lanes; ++c) {
        const double centre = (static_cast<double>(c) + 0.5) * lane;
        for (const auto& mark : marks) {
            for (double sign : {-1.0, 1.0}) {
                // y grows downwards, so sign -1 gives the mark below the centre. With a centre of
                // 50 and an offset of 40 the marks fall at 90 and 10, and their label tops at 81
                // and 10.
                const double pos = centre - sign * mark.offset;
                const double top = sign > 0 ? pos : pos - labelHeight;
                // A mark on the last lane's bottom edge equals height, one point outside the
                // ruler, so its tick is pulled back to height - 1.
                const double tick = std::min(height - 1, std::max(0.0, roundHalfAway(pos)));
                items.push_back({levelLabel(mark.db), top, tick});
            }
        }
    }
    return items;
}

} // namespace zorv::ui
