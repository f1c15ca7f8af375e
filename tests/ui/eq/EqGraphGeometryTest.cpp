/*
 * Pins the arithmetic between equaliser values and points in the graph: grid size, the logarithmic
 * frequency axis, the dB axis, sample positions, crisp lines, handles, hit testing and ruler
 * marks. Most cases use a 600 × 200 area with ±20 dB, where a decade is 200 points wide and a dB 5
 * points high, so expected values can be done in the head. The functions take grid and settings as
 * arguments and keep no state between the tests. Handle positions build on the axis mappings, and
 * the nearest node is found from those handles, so a fault in a mapping shows up in the later
 * tests too.
 */
#include "ui/eq/EqGraphGeometry.h"

#include "dsp/eq/EqGrid.h"
#include "dsp/eq/EqSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace zorv {
namespace {

namespace geo = EqGraphGeometry;

TEST(EqGraphGeometryTest, GridLeavesTheRulerAndKeepsOnePoint)
{
    struct Case {
        double width;
        double expectedWidth;
    };
    // 26 points go to the ruler: 626 leaves 600. At 26 and below nothing or less would remain, and
    // the width is held at 1, so that dividing by it stays possible.
    for (const Case& c : {Case{626, 600}, Case{27, 1}, Case{26, 1}, Case{10, 1}, Case{0, 1}}) {
        SCOPED_TRACE(c.width);
        const EqGrid grid = geo::grid(c.width, 200, 12, 26);
        EXPECT_EQ(grid.width, c.expectedWidth);
        EXPECT_EQ(grid.height, 200);
        EXPECT_EQ(grid.dbRange, 12);
    }
}

TEST(EqGraphGeometryTest, FrequencyAndGainMapping)
{
    const EqGrid grid{600, 200, 20};
    struct HzCase {
        double hz;
        double x;
    };
    // x = 600 × ln(hz / 20) / ln(1000). The result is not held to the area: 1 Hz lies at about
    // -260. Counting lower values as 1 Hz keeps the logarithm of 0 out of it.
    const HzCase toX[] = {
        {20, 0},
        {20000, 600},
        {std::sqrt(20.0 * 20000.0), 300}, // the geometric middle of the axis
        {200, 200},                       // one decade is a third of the width
        {0.5, 600 * std::log(1 / 20.0) / std::log(1000.0)}, // below 1 Hz counts as 1 Hz
        {0, 600 * std::log(1 / 20.0) / std::log(1000.0)},
    };
    for (const HzCase& c : toX) {
        SCOPED_TRACE(c.hz);
        EXPECT_NEAR(geo::xForHz(grid, c.hz), c.x, 1e-9);
    }

    // The way back is held to the axis, unlike the way there: x = -50 gives 20 Hz and x = 900
    // gives 20 kHz.
    const HzCase toHz[] = {{20, 0}, {20, -50}, {20000, 600}, {20000, 900}, {std::sqrt(20.0 * 20000.0), 300}};
    for (const HzCase& c : toHz) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(geo::hzAtX(grid, c.x), c.hz, 1e-9 * c.hz);
    }

    struct DbCase {
        double db;
        double y;
    };
    // Gains past the range are not held either: 30 dB lies 50 points above the top edge.
    for (const DbCase& c : {DbCase{20, 0}, DbCase{0, 100}, DbCase{-20, 200}, DbCase{10, 50}, DbCase{30, -50}}) {
        SCOPED_TRACE(c.db);
        EXPECT_DOUBLE_EQ(grid.yForDb(c.db), c.y);
    }
}

TEST(EqGraphGeometryTest, SamplePositionsRunOnePastTheRightEdge)
{
    struct Case {
        double width;
        std::size_t count;
        double last;
    };
    // Positions are 0, 2, 4 and so on up to 2m, with m = Int(width / 2) + 1. The last one thus
    // lies past the right edge for odd and even widths, and a curve drawn through them leaves no
    // gap there.
    const Case cases[] = {
        {600, 302, 602}, // m = 301: positions 0 ... 602
        {601, 302, 602},
        {1, 2, 2},       // the narrowest area: 0 and 2
        {5, 4, 6},       // m = Int(2.5) + 1 = 3
        {4, 4, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const std::vector<double> xs = geo::samplePositions(EqGrid{c.width, 100, 20});
        ASSERT_EQ(xs.size(), c.count);
        EXPECT_EQ(xs.front(), 0);
        EXPECT_EQ(xs.back(), c.last);
        for (std::size_t i = 1; i < xs.size(); ++i)
            EXPECT_EQ(xs[i] - xs[i - 1], 2);
    }
}

TEST(EqGraphGeometryTest, CrispLinesRoundHalvesAwayFromZero)
{
    struct Case {
        double in;
        double out;
    };
    // Rounds to a whole number and adds a half: 2.5 goes to 3, then 3.5; -2.5 goes to -3, then
    // back to -2.5.
    for (const Case& c : {Case{0, 0.5}, Case{3.2, 3.5}, Case{2.5, 3.5}, Case{-2.5, -2.5}, Case{99.7, 100.5}}) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(geo::crispLine(c.in), c.out);
    }
}

// Defaults with one band changed; Q and the other nodes stay as they are, as handle positions do
// not depend on them here.
EqSettings withBand(std::size_t index, bool on, double hz, double gainDb, double outputGain = 0)
{
    EqSettings settings;
    settings.gainDb = outputGain;
    settings.bands[index].on = on;
    settings.bands[index].freqHz = hz;
    settings.bands[index].gainDb = gainDb;
    return settings;
}

TEST(EqGraphGeometryTest, HandlePoints)
{
    const EqGrid grid{600, 200, 20};
    EqSettings cuts;
    // -5 dB of output gain puts both cut handles at 100 + 25 = 125, whether the cut is on or off.
    cuts.gainDb = -5;
    cuts.lowCut = {true, 20};        // at the left edge: held 4 points in
    cuts.highCut = {false, 20000};   // at the right edge: held 4 points in

    struct Case {
        const char* name;
        EqSettings settings;
        int64_t node;
        QPointF point;
    };
    // Band on: 2 + 6 = 8 dB, 40 points above the middle, y = 60. Off, its own 6 dB drop out: y =
    // 90. For the clamped ones 24 dB would be y = -20 and -32 dB y = 260, held 4 points inside at
    // 4 and 196.
    const Case cases[] = {
        {"band on: output gain plus its own", withBand(2, true, 200, 6, 2), 2, {200, 60}},
        {"band off: output gain alone", withBand(2, false, 200, 6, 2), 2, {200, 90}},
        {"band on at 0 dB sits on the output gain", withBand(1, true, 200, 0, -4), 1, {200, 120}},
        {"clamped to the top", withBand(1, true, 2000, 18, 6), 1, {400, 4}},
        {"clamped to the bottom", withBand(1, true, 2000, -20, -12), 1, {400, 196}},
        {"low cut at 20 Hz, at the output gain", cuts, -1, {4, 125}},
        {"high cut at 20 kHz", cuts, -2, {596, 125}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPointF p = geo::handlePoint(grid, c.settings, c.node);
        EXPECT_NEAR(p.x(), c.point.x(), 1e-9);
        EXPECT_NEAR(p.y(), c.point.y(), 1e-9);
    }
}

TEST(EqGraphGeometryTest, HandlesInATinyAreaKeepTheUpperBound)
{
    // Under 8 points the lower bound is applied first and the upper one wins.
    const EqGrid grid{1, 5, 20};
    for (int64_t node : geo::graphNodes) {
        SCOPED_TRACE(node);
        const QPointF p = geo::handlePoint(grid, EqSettings{}, node);
        EXPECT_EQ(p.x(), -3);
        EXPECT_EQ(p.y(), 1);
    }
}

TEST(EqGraphGeometryTest, NearestNode)
{
    const EqGrid grid{600, 200, 20};
    const EqSettings defaults; // cuts at 30 Hz and 16 kHz, bands at 100, 200, 1000, 5000 Hz, all at 0 dB
    struct Case {
        const char* name;
        EqSettings settings;
        QPointF point;
        int64_t node;
    };
    EqSettings coincident;
    // Three nodes on one spot: the low cut must win over both the band and the high cut.
    coincident.lowCut.freqHz = 1000;
    coincident.highCut.freqHz = 1000;
    coincident.bands[2].freqHz = 1000;
    EqSettings twoBands = defaults;
    twoBands.bands[1].freqHz = 1000; // bands 1 and 2 on one spot, band 2 drawn on top
    // Both handles lie at the same height, so halfway in x is where the nearest node changes; the
    // two cases stand 0.01 points to either side.
    const double halfway = (geo::xForHz(grid, 100) + geo::xForHz(grid, 200)) / 2;
    const Case cases[] = {
        {"on a band", defaults, {geo::xForHz(grid, 1000), 100}, 2},
        {"far corner still grabs something", defaults, {600, 0}, -2},
        {"top-left corner", defaults, {0, 0}, -1},
        {"over the ruler", defaults, {620, 100}, -2},
        {"coincident: the low cut, drawn beneath, wins", coincident, {400, 100}, -1},
        {"coincident bands: the earlier wins", twoBands, {400, 150}, 1},
        {"just left of halfway between bands 0 and 1", defaults, {halfway - 0.01, 100}, 0},
        {"just right of halfway", defaults, {halfway + 0.01, 100}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // There is no distance limit: corners and points over the ruler still yield a node. At
        // equal distance the first one in node order is kept.
        EXPECT_EQ(geo::nearestNode(grid, c.settings, c.point), c.node);
    }
}

TEST(EqGraphGeometryTest, NodeStateNumbersAndRuler)
{
    EqSettings settings;
    settings.highCut.on = true;
    settings.bands[3].on = true;
    struct Case {
        int64_t node;
        bool on;
        const char* number;
    };
    // Numbers run from 1 at the low cut through the bands to 6 at the high cut, while the ids are
    // not in that order.
    for (const Case& c : {Case{-1, false, "1"}, Case{0, false, "2"}, Case{1, false, "3"}, Case{2, false, "4"},
                          Case{3, true, "5"}, Case{-2, true, "6"}}) {
        SCOPED_TRACE(c.node);
        EXPECT_EQ(geo::nodeIsOn(settings, c.node), c.on);
        EXPECT_EQ(geo::handleNumber(c.node), QString::fromLatin1(c.number));
    }

    struct RulerCase {
        double range;
        std::vector<const char*> texts;
    };
    // The spacing follows the range: 5 dB for ±20, 1 for ±6, 10 for ±30. Marks come in plus and
    // minus pairs going outwards, the ends of the range get none, and 0 comes last.
    const RulerCase rulers[] = {
        {20, {"+5", "-5", "+10", "-10", "+15", "-15", "0"}},
        {6, {"+1", "-1", "+2", "-2", "+3", "-3", "+4", "-4", "+5", "-5", "0"}},
        {30, {"+10", "-10", "+20", "-20", "0"}},
    };
    for (const RulerCase& r : rulers) {
        SCOPED_TRACE(r.range);
        const std::vector<geo::RulerMark> marks = geo::rulerMarks(EqGrid{600, 200, r.range});
        // The sizes have to agree before the loop, which indexes the expected texts by mark.
        ASSERT_EQ(marks.size(), r.texts.size());
        for (std::size_t i = 0; i < marks.size(); ++i)
            EXPECT_EQ(marks[i].text, QString::fromLatin1(r.texts[i]));
        EXPECT_EQ(marks.back().db, 0);
    }
}

} // namespace
} // namespace zorv
