/*
 * Plays drags and double taps on the equaliser graph against a real model and checks the resulting
 * settings. A gesture is a run of changed calls with the same start point and the total
 * translation so far, the first of them zero as the press, closed by ended. The press picks the
 * nearest node and marks it active; nothing is written until the movement leaves a small dead
 * zone. A double tap then acts on the node remembered from the last press. The fixture shares one
 * model and one editing object, so tests with several cases reset the model between them.
 */
#include "ui/eq/EqGraphEditing.h"

#include "dsp/eq/EqModel.h"
#include "ui/eq/EqGraphGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace zorv {
namespace {

namespace geo = EqGraphGeometry;

// A graph area 640 points wide and 200 high showing +-20 dB: a point across
// is 1000^(1/640) in frequency, a point up 0.2 dB.
class EqGraphEditingTest : public ::testing::Test {
protected:
    // Records the settings the model reports, so a test can tell a write from a mere highlight.
    EqGraphEditingTest()
    {
        model.onSettingsChanged = [this](const EqSettings& settings) { reported.push_back(settings); };
    }

    // Asks the geometry for the node's current place, so it has to be called again once a drag has
    // moved the node.
    QPointF handle(int64_t node) const { return geo::handlePoint(grid, model.settings(), node); }

    // A drag from `start` through each translation, Shift and Alt as given per event.
    void drag(QPointF start, const std::vector<std::pair<QSizeF, EqGraphModifiers>>& steps,
              EqGraphModifiers atPress = {})
    {
        // The press comes as a zero translation; node and Q mode are settled here, before any
        // movement. Without steps the whole gesture is a plain tap.
        editing.changed(grid, start, QSizeF(0, 0), atPress);
        for (const auto& [t, modifiers] : steps)
            editing.changed(grid, start, t, modifiers);
        editing.ended();
    }

    EqGrid grid{640, 200, 20};
    EqModel model;
    // Built from the model, which therefore has to be declared before it.
    EqGraphEditing editing{model};
    std::vector<EqSettings> reported;
};

TEST_F(EqGraphEditingTest, APressInsideTheDeadZoneOnlyHighlights)
{
    const QPointF start = handle(2);
    editing.changed(grid, start, QSizeF(0, 0), {});
    EXPECT_EQ(model.activeNode.peek(), 2);
    // The diagonal jitter is about 2.7 points long and still has to count as inside, although
    // neither axis reaches 2.
    for (QSizeF jitter : {QSizeF(1.9, 0), QSizeF(-1.9, 1.9), QSizeF(0, -1.99)}) {
        editing.changed(grid, start, jitter, {});
        EXPECT_EQ(model.activeNode.peek(), 2);
    }
    editing.ended();
    EXPECT_EQ(model.activeNode.peek(), std::nullopt);
    EXPECT_EQ(model.settings(), EqSettings{});
    EXPECT_TRUE(reported.empty());
    // The tapped node outlives the drag, because a double tap is handled after the release.
    EXPECT_EQ(editing.lastTapNode(), 2);
}

TEST_F(EqGraphEditingTest, ABandDragMovesOnlyThatBand)
{
    struct Case {
        const char* name;
        // The pair is Shift first, then Alt for fine movement.
        EqGraphModifiers atPress;
        EqGraphModifiers during;
        double freqFactor;
        double gainDb;
        double qFactor;
    };
    // 80 points right and 50 points up.
    const double up = 50 * std::log(100.0) / 240;
    // 80 of 640 points are an eighth of the axis, a factor of 1000^(1/8) or about 2.37; 50 points
    // up are 10 dB. For Q, 240 points span a factor of 100, so 50 give about 2.61. Fine movement
    // divides each of these by 8, the factors in their exponent.
    const Case cases[] = {
        {"plain", {}, {}, std::pow(1000.0, 1.0 / 8), 10, 1},
        {"fine", {}, {false, true}, std::pow(1000.0, 1.0 / 64), 1.25, 1},
        {"Shift at the press", {true, false}, {}, std::pow(1000.0, 1.0 / 8), 0, std::exp(up)},
        {"Shift during", {}, {true, false}, std::pow(1000.0, 1.0 / 8), 0, std::exp(up)},
        {"Shift and fine", {true, false}, {true, true}, std::pow(1000.0, 1.0 / 64), 0, std::exp(up / 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The model carries over from case to case, and the record is emptied after the reset so
        // that the reset itself is not counted.
        model.set(EqSettings{});
        reported.clear();
        drag(handle(2), {{QSizeF(80, -50), c.during}}, c.atPress);

        EqSettings expected;
        const EqBand& got = model.settings().bands[2];
        // The band is off by default; dragging it switches it on.
        EXPECT_TRUE(got.on);
        EXPECT_NEAR(got.freqHz, 1000 * c.freqFactor, 1e-6);
        EXPECT_NEAR(got.gainDb, c.gainDb, 1e-9);
        EXPECT_NEAR(got.q, c.qFactor, 1e-9);
        expected.bands[2] = got; // everything else as it was
        EXPECT_EQ(model.settings(), expected);
        // One report in all: neither the press nor the release sends anything.
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported.back(), model.settings());
        EXPECT_EQ(model.activeNode.peek(), std::nullopt);
    }
}

TEST_F(EqGraphEditingTest, QModeLastsTheWholeDragButShiftLaterOnlyWhileHeld)
{
    const QPointF start = handle(1);
    // 24 points, a tenth of the 240 point travel, multiply Q by about 1.58.
    const double tenthOfQRange = std::pow(100.0, 0.1);

    // Begun with Shift: Q all the way, Shift released or not.
    drag(start, {{QSizeF(0, -24), {false, false}}, {QSizeF(0, -48), {false, false}}}, {true, false});
    EXPECT_NEAR(model.settings().bands[1].q, tenthOfQRange * tenthOfQRange, 1e-9);
    EXPECT_EQ(model.settings().bands[1].gainDb, 0);

    // Begun without: gain, then Q while Shift is down, then gain again.
    model.set(EqSettings{});
    // Each step counts from the one before: 20 points give 4 dB, the next 24 under Shift go to Q
    // alone, and the last 20 add another 4 dB. The gain must not jump by the 24 points spent on Q.
    editing.changed(grid, start, QSizeF(0, 0), {});
    editing.changed(grid, start, QSizeF(0, -20), {});
    EXPECT_NEAR(model.settings().bands[1].gainDb, 4, 1e-9);
    editing.changed(grid, start, QSizeF(0, -44), {true, false});
    EXPECT_NEAR(model.settings().bands[1].gainDb, 4, 1e-9);
    EXPECT_NEAR(model.settings().bands[1].q, tenthOfQRange, 1e-9);
    editing.changed(grid, start, QSizeF(0, -64), {});
    EXPECT_NEAR(model.settings().bands[1].gainDb, 8, 1e-9);
    EXPECT_NEAR(model.settings().bands[1].q, tenthOfQRange, 1e-9);
    editing.ended();
}

TEST_F(EqGraphEditingTest, ACutMovesOnlySidewaysAndSwitchesOn)
{
    struct Case {
        int64_t node;
        double hz;
        double dx; // a tenth of the width, away from the cut's end of the axis
    };
    for (const Case& c : {Case{-1, 30, 64}, Case{-2, 16000, -64}}) {
        SCOPED_TRACE(c.node);
        model.set(EqSettings{});
        const QPointF start = handle(c.node);
        editing.changed(grid, start, QSizeF(0, 0), {});
        // Straight up by 60: enough to leave the dead zone and switch the cut on, but its
        // frequency must stay exactly the same and the output gain must not move.
        editing.changed(grid, start, QSizeF(0, -60), {});
        const EqCut& cut = c.node == -1 ? model.settings().lowCut : model.settings().highCut;
        EXPECT_TRUE(cut.on);
        EXPECT_DOUBLE_EQ(cut.freqHz, c.hz);
        EXPECT_EQ(model.settings().gainDb, 0);

        // Shift and the vertical part mean nothing to a cut. A tenth of the width is a factor of
        // about 2: 30 Hz becomes 59.9, 16 kHz becomes 8019.
        editing.changed(grid, start, QSizeF(c.dx, 40), {true, false});
        const EqCut& moved = c.node == -1 ? model.settings().lowCut : model.settings().highCut;
        EXPECT_NEAR(moved.freqHz, c.hz * std::pow(1000.0, c.dx / 640), 1e-9 * c.hz);
        editing.ended();

        // With the dragged cut set back to its default, the rest must equal untouched settings.
        EqSettings others = model.settings();
        if (c.node == -1)
            others.lowCut = EqSettings{}.lowCut;
        else
            others.highCut = EqSettings{}.highCut;
        EXPECT_EQ(others, EqSettings{});
    }
}

TEST_F(EqGraphEditingTest, APressAwayFromEveryHandleMovesTheNearestByTheMovement)
{
    // The low cut (30 Hz) is nearest to the top-left corner; it does not jump there.
    drag(QPointF(0, 0), {{QSizeF(6.4, 0), {}}});
    EXPECT_TRUE(model.settings().lowCut.on);
    // 6.4 points are a hundredth of the width, so 30 Hz becomes about 32.1.
    EXPECT_NEAR(model.settings().lowCut.freqHz, 30 * std::pow(1000.0, 0.01), 1e-9);
}

TEST_F(EqGraphEditingTest, MovementInsideTheDeadZoneIsNotCountedTwice)
{
    const QPointF start = handle(2);
    drag(start, {{QSizeF(1.5, 0), {}}, {QSizeF(3.5, 0), {}}});
    // The drag counts from the last position inside the dead zone: 3.5 - 1.5 = 2 points, not 3.5
    // and not 5.
    EXPECT_NEAR(model.settings().bands[2].freqHz, 1000 * std::pow(1000.0, 2.0 / 640), 1e-9);
}

TEST_F(EqGraphEditingTest, BeyondAnEndTheValueStaysAndComesBackAtOnce)
{
    const QPointF start = handle(2);
    editing.changed(grid, start, QSizeF(0, 0), {});
    // Far past the right and the top edge; both values are held at the end of their ranges.
    editing.changed(grid, start, QSizeF(1000, -500), {});
    EXPECT_EQ(model.settings().bands[2].freqHz, 20000);
    EXPECT_EQ(model.settings().bands[2].gainDb, 20);
    // Ten points back in each direction act at once: 20 kHz falls to about 17950 Hz and 20 dB to
    // 18, with no overshoot to work off first.
    editing.changed(grid, start, QSizeF(990, -490), {});
    EXPECT_NEAR(model.settings().bands[2].freqHz, 20000 * std::pow(1000.0, -10.0 / 640), 1e-6);
    EXPECT_NEAR(model.settings().bands[2].gainDb, 18, 1e-9);
    editing.ended();

    // Q is held to its range the same way.
    const QPointF moved = handle(2);
    editing.changed(grid, moved, QSizeF(0, 0), {true, false});
    EXPECT_EQ(editing.drag()->node, 2);
    // Shift is up by now, yet Q still follows the movement, since the drag began with Shift held.
    editing.changed(grid, moved, QSizeF(0, -1000), {});
    EXPECT_EQ(model.settings().bands[2].q, 10);
    // 24 points down from the held maximum divide Q by 100^0.1: 10 becomes about 6.31.
    editing.changed(grid, moved, QSizeF(0, -976), {});
    EXPECT_NEAR(model.settings().bands[2].q, 10 / std::pow(100.0, 0.1), 1e-9);
    editing.ended();
}

TEST_F(EqGraphEditingTest, DoubleTapTogglesTheNodeOfTheSecondPress)
{
    int presses = 0;
    editing.onPress = [&] { ++presses; };
    // Two taps on different nodes, so the double tap below can show which of them it takes.
    drag(handle(1), {});
    drag(handle(3), {});
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(editing.lastTapNode(), 3);
    editing.doubleTapped();
    EXPECT_TRUE(model.settings().bands[3].on);
    EXPECT_FALSE(model.settings().bands[1].on);
    // The remembered node is not used up: without another press, the second double tap undoes the
    // first.
    editing.doubleTapped();
    EXPECT_FALSE(model.settings().bands[3].on);

    drag(handle(-2), {});
    editing.doubleTapped();
    EXPECT_TRUE(model.settings().highCut.on);
}

// Needs an editing object that has seen no press, so it builds its own. With no node remembered,
// the model must not even report a change.
TEST(EqGraphEditingBeforeAnyPress, DoubleTapDoesNothing)
{
    EqModel model;
    int changes = 0;
    model.onSettingsChanged = [&](const EqSettings&) { ++changes; };
    EqGraphEditing editing(model);
    editing.doubleTapped();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(model.settings(), EqSettings{});
}

} // namespace
} // namespace zorv
