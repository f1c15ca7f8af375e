#include "ui/eq/EqWheelEditing.h"

#include "dsp/eq/EqModel.h"
#include "ui/eq/EqGraphGeometry.h"
#include "ui/eq/EqLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace zorv {
namespace {

// A panel 652 x 414: the graph area is 626 x 300 below the 40-point top bar.
const QSizeF panel(652, 414);
const EqLayout layout;

EqKnobID knob(int64_t node, EqBandParam param = EqBandParam::gain)
{
    return EqKnobID{node, param};
}

TEST(EqWheelEditingTest, StepChangesOnlyTheTargetedParameter)
{
    EqSettings settings;
    settings.bands[1].q = 1.0;
    settings.bands[2].q = 10.0;
    struct Case {
        const char* name;
        EqWheelTarget target;
        double delta;
        bool shift;
        std::function<double&(EqSettings&)> field;
        double expected;
    };
    const auto q1 = [](EqSettings& s) -> double& { return s.bands[1].q; };
    const auto q2 = [](EqSettings& s) -> double& { return s.bands[2].q; };
    const auto output = [](EqSettings& s) -> double& { return s.gainDb; };
    const auto lowCut = [](EqSettings& s) -> double& { return s.lowCut.freqHz; };
    const Case cases[] = {
        // 900 units multiply Q by 100; 120 of them by 100^(120/900) = 1.848.
        {"Q up", EqWheelQ{1}, 120, false, q1, std::pow(100.0, 120.0 / 900)},
        {"Q up fine", EqWheelQ{1}, 120, true, q1, std::pow(100.0, 120.0 / 5400)},
        {"Q down", EqWheelQ{1}, -120, false, q1, std::pow(100.0, -120.0 / 900)},
        {"Q at its top goes past it (the model holds it)", EqWheelQ{2}, 10, false, q2, 10 * std::pow(100.0, 10.0 / 900)},
        {"Q at its top comes down at once", EqWheelQ{2}, -1, false, q2, 10 * std::pow(100.0, -1.0 / 900)},
        // 1440 units cross a knob's range: 120 on the output gain is 2 dB.
        {"output gain", knob(-3), 120, false, output, 2},
        {"output gain fine", knob(-3), 120, true, output, 2.0 / 6},
        {"output gain down", knob(-3), -120, false, output, -2},
        {"output gain holds at its end", knob(-3), 1e6, false, output, 12},
        {"low cut frequency", knob(-1, EqBandParam::freq), 1440, false, lowCut, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EqSettings next = EqWheelEditing::step(settings, c.target, c.delta, c.shift);
        EXPECT_NEAR(c.field(next), c.expected, 1e-9 * std::max(1.0, std::abs(c.expected)));
        // Nothing else moved: put the case's own parameter back by hand and
        // the rest must be as it was.
        EqSettings before = settings;
        c.field(next) = c.field(before);
        EXPECT_EQ(next, settings);
    }
}

TEST(EqWheelEditingTest, TargetIsTheKnobUnderThePointerElseTheNearestBandInTheGraph)
{
    EqSettings settings;
    settings.lowCut.freqHz = 20;
    settings.highCut.freqHz = 20000;
    const EqKnobFrames frames{{knob(-3), QRectF(560, 360, 24, 37)}};
    const EqGrid grid{626, 300, 20};
    // The graph point of band 2's handle, moved into the panel.
    const QPointF band2 = EqGraphGeometry::handlePoint(grid, settings, 2) + QPointF(0, 40);
    struct Case {
        const char* name;
        QPointF point;
        std::optional<EqWheelTarget> expected;
    };
    const Case cases[] = {
        {"on the knob", {570, 370}, knob(-3)},
        {"6 points left of the knob's frame", {554, 370}, knob(-3)},
        {"6 points below the label", {570, 403}, knob(-3)},
        {"just beyond the reach", {553.5, 370}, std::nullopt},
        {"over the top bar", {300, 20}, std::nullopt},
        {"over the dB ruler", {640, 200}, std::nullopt},
        {"on band 2's handle", band2, EqWheelQ{2}},
        {"far from every handle, nearest band 2", {band2.x(), 45}, EqWheelQ{2}},
        {"nearest the low cut", {2, 195}, std::nullopt},
        {"nearest the high cut", {624, 195}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EqWheelEditing::targetAt(c.point, panel, layout, settings, 20, frames), c.expected);
    }
}

// A model with a wheel editor whose end task is run by hand.
struct Rig {
    EqModel model;
    std::vector<std::function<void()>> tasks;
    std::vector<double> delays;
    EqWheelEditing wheel{model, layout, [this](double seconds, std::function<void()> task) {
                             delays.push_back(seconds);
                             tasks.push_back(std::move(task));
                         }};
    EqKnobFrames frames{{knob(-3), QRectF(560, 360, 24, 37)}};
    QPointF overBand(int64_t band) const
    {
        return EqGraphGeometry::handlePoint(EqGrid{626, 300, model.dbRange.peek()}, model.settings(), band) +
               QPointF(0, 40);
    }
};

TEST(EqWheelEditingTest, GestureKeepsItsTargetUntilThePauseEnds)
{
    Rig rig;
    // Band 1 is off: the wheel changes its Q and leaves it off.
    rig.wheel.wheel(rig.overBand(1), 120, panel, false, rig.frames);
    EXPECT_EQ(rig.wheel.target(), EqWheelTarget(EqWheelQ{1}));
    EXPECT_EQ(rig.model.activeNode.peek(), 1);
    EXPECT_NEAR(rig.model.settings().bands[1].q, std::pow(100.0, 120.0 / 900), 1e-12);
    EXPECT_FALSE(rig.model.settings().bands[1].on);

    // Onto the output knob within the gesture: still band 1's Q.
    rig.wheel.wheel({570, 370}, 120, panel, false, rig.frames);
    EXPECT_EQ(rig.model.settings().gainDb, 0);
    EXPECT_NEAR(rig.model.settings().bands[1].q, std::pow(100.0, 240.0 / 900), 1e-12);
    ASSERT_EQ(rig.tasks.size(), 2u);
    EXPECT_EQ(rig.delays.back(), 0.35); // the gesture ends 0.35 s after its last event

    // Only the last event's end task acts.
    rig.tasks[0]();
    EXPECT_TRUE(rig.wheel.target().has_value());
    EXPECT_EQ(rig.model.activeNode.peek(), 1);
    rig.tasks[1]();
    EXPECT_FALSE(rig.wheel.target().has_value());
    EXPECT_EQ(rig.model.activeNode.peek(), std::nullopt);

    // The next gesture turns the knob now under the pointer.
    rig.wheel.wheel({570, 370}, 120, panel, false, rig.frames);
    EXPECT_EQ(rig.model.activeNode.peek(), -3);
    EXPECT_NEAR(rig.model.settings().gainDb, 2, 1e-12);
}

TEST(EqWheelEditingTest, EventsThatFindNothingOrCarryNoDeltaChangeNothing)
{
    Rig rig;
    int reports = 0;
    rig.model.onSettingsChanged = [&](const EqSettings&) { ++reports; };
    rig.wheel.wheel({300, 20}, 120, panel, false, rig.frames);   // top bar
    rig.wheel.wheel({640, 200}, 120, panel, false, rig.frames);  // dB ruler
    rig.wheel.wheel({570, 370}, 0, panel, false, rig.frames);    // no delta
    rig.wheel.wheel({570, 370}, NAN, panel, false, rig.frames);  // a broken delta
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(rig.tasks.empty());
    EXPECT_FALSE(rig.wheel.target().has_value());
    EXPECT_EQ(rig.model.activeNode.peek(), std::nullopt);

    // Within a gesture a zero delta does not extend it.
    rig.wheel.wheel({570, 370}, 1, panel, false, rig.frames);
    rig.wheel.wheel({570, 370}, 0, panel, false, rig.frames);
    EXPECT_EQ(rig.tasks.size(), 1u);
    EXPECT_EQ(reports, 1);
}

TEST(EqWheelEditingTest, QIsHeldAtItsLimitsByTheModel)
{
    Rig rig;
    EqSettings settings = rig.model.settings();
    settings.bands[2].q = 10;
    rig.model.set(settings);
    const QPointF point = rig.overBand(2);
    rig.wheel.wheel(point, 500, panel, false, rig.frames);
    EXPECT_EQ(rig.model.settings().bands[2].q, 10);
    rig.wheel.wheel(point, -9, panel, false, rig.frames);
    EXPECT_NEAR(rig.model.settings().bands[2].q, 10 * std::pow(100.0, -9.0 / 900), 1e-12);
    rig.wheel.wheel(point, -1e5, panel, false, rig.frames);
    EXPECT_EQ(rig.model.settings().bands[2].q, 0.1);
}

TEST(EqWheelEditingTest, EditorGoneMidGestureClearsTheNodeAndItsEndTaskDoesNothing)
{
    EqModel model;
    std::function<void()> pending;
    {
        EqWheelEditing wheel(model, layout, [&](double, std::function<void()> task) { pending = std::move(task); });
        wheel.wheel({570, 370}, 1, panel, false, {{knob(-3), QRectF(560, 360, 24, 37)}});
        EXPECT_EQ(model.activeNode.peek(), -3);
    }
    EXPECT_EQ(model.activeNode.peek(), std::nullopt);
    model.activeNode.set(1); // someone else's gesture since
    ASSERT_TRUE(pending);
    pending(); // must neither touch the dead editor nor end the other gesture
    EXPECT_EQ(model.activeNode.peek(), 1);
}

} // namespace
} // namespace zorv
