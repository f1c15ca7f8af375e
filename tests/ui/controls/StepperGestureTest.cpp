/*
 * Tests the stepper's drag, tap and scroll arithmetic, and the conversion of wheel input into
 * whole steps, without any widget. Rig connects a gesture to a plain integer, a hand-set clock and
 * a Shift flag; a press is dragChanged(0), later calls carry the total offset from that press, and
 * dragEnded closes the drag. The gesture computes values from an anchor and clamps them to the
 * rule's range. Catch records the step counts that the scroll catcher reports, which are the kind
 * of count scrollSteps takes.
 */
#include "ui/controls/AudioEditorScrollCatcher.h"
#include "ui/controls/StepperGesture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zorv::ui {
namespace {

// A stepper over a plain value, with a hand-set clock and Shift key.
struct Rig {
    int64_t value = 0;
    // Counts calls of the setter, so that a test can tell one write from several that leave the
    // same value.
    int writes = 0;
    double now = 0.0;
    bool shift = false;
    StepperGesture gesture;

    // The closures hold this, so a Rig has to stay where it was constructed and must not be copied
    // or moved.
    explicit Rig(StepperRule rule, int64_t start)
        : value(start)
        , gesture(rule, {[this] { return value; }, [this](int64_t v) { value = v, ++writes; }}, [this] { return shift; },
                  [this] { return now; })
    {
    }

    // Sends offsets without ending the drag, so several calls in a row continue one gesture with
    // the same anchor.
    void drag(std::vector<double> ys)
    {
        for (double y : ys)
            gesture.dragChanged(y);
    }
    // A press and release at the same point. It does not advance the clock, so two taps in a row
    // are zero seconds apart.
    void tap()
    {
        gesture.dragChanged(0);
        gesture.dragEnded(0, 0);
    }
};

// Size of the spectral bar: 4 ... 400, reset 40, step 5, fine 1, 2 points per step.
const StepperRule sizeRule{4, 400, 40, 5, 1, 2.0};

TEST(StepperGesture, DragDistanceToSteps)
{
    struct Case {
        const char* name;
        double y;
        int64_t expected;
    };
    // Up is negative y; half a step's distance rounds away from zero.
    const std::vector<Case> cases = {
        {"one step's distance up adds a step", -2.0, 105},
        {"0.49 of a step changes nothing", -0.98, 100},
        {"half a step rounds up", -1.0, 105},
        {"down lowers", 4.0, 90},
        {"past the upper bound holds there", -1000.0, 400},
        {"past the lower bound holds there", 1000.0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(sizeRule, 100);
        // The leading 0.0 is the press that fixes the anchor at 100. An offset of -0.98 is then
        // 0.49 of a step and rounds to none, while -1000 would be 500 steps and is held at 400.
        rig.drag({0.0, c.y});
        EXPECT_EQ(rig.value, c.expected);
    }
}

// A change of step during a drag keeps the value reached and counts on from there. Without a new
// anchor, the 4 points already moved would turn into two fine steps from 100, and the value would
// drop from 110 to 102.
TEST(StepperGesture, ShiftTakesTheFineStepAndPressingItMidDragDoesNotJump)
{
    Rig fine(sizeRule, 100);
    fine.shift = true;
    fine.drag({0.0, -2.0});
    EXPECT_EQ(fine.value, 101);

    Rig rig(sizeRule, 100);
    rig.drag({0.0, -4.0}); // two coarse steps
    EXPECT_EQ(rig.value, 110);
    rig.shift = true;
    rig.drag({-4.0}); // re-anchored here: no change
    EXPECT_EQ(rig.value, 110);
    rig.drag({-6.0}); // one fine step from the new anchor
    EXPECT_EQ(rig.value, 111);
    rig.shift = false;
    // The first offset after releasing Shift sets the anchor at -6 and 111; the next 2 points are
    // one coarse step.
    rig.drag({-6.0, -8.0}); // back to coarse, anchored at 111
    EXPECT_EQ(rig.value, 116);
}

TEST(StepperGesture, ShiftIsIgnoredWithoutAFineStep)
{
    StepperRule rule = sizeRule;
    rule.fineStep.reset();
    Rig rig(rule, 100);
    rig.drag({0.0, -2.0});
    rig.shift = true;
    rig.drag({-4.0});
    // Two coarse steps from the first anchor. Had the Shift change set a new anchor at -4, the
    // value would have stayed at 105.
    EXPECT_EQ(rig.value, 110);
}

TEST(StepperGesture, ValueIsComputedFromTheAnchorNotFromWhereTheBoundWasReached)
{
    Rig rig(sizeRule, 390);
    rig.drag({0.0, -20.0}); // would be 440
    EXPECT_EQ(rig.value, 400);
    // Counting back from the bound instead would take 14 points, or 7 steps, off 400 and give 365.
    rig.drag({-6.0}); // 390 + 3 steps = 405, still held
    EXPECT_EQ(rig.value, 400);
    rig.drag({-2.0}); // 395
    EXPECT_EQ(rig.value, 395);
}

TEST(StepperGesture, TwoTapsWithinTheIntervalReset)
{
    struct Case {
        const char* name;
        double interval;
        int64_t expected;
    };
    // The pairing limit lies below 0.35 s, while the test after this one shows that a gap of 0.3 s
    // still resets.
    const std::vector<Case> cases = {
        {"0.2 s apart resets", 0.2, 40},
        {"0.35 s apart does not", 0.35, 100},
        {"0.5 s apart does not", 0.5, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(sizeRule, 100);
        rig.tap();
        rig.now += c.interval;
        rig.tap();
        EXPECT_EQ(rig.value, c.expected);
    }
}

TEST(StepperGesture, ALateSecondTapStartsANewPair)
{
    Rig rig(sizeRule, 100);
    rig.tap();
    // The tap at 0.4 s is too late for the first one but becomes the first of a new pair, so the
    // tap at 0.7 s resets.
    rig.now += 0.4;
    rig.tap();
    EXPECT_EQ(rig.value, 100);
    rig.now += 0.3;
    rig.tap();
    EXPECT_EQ(rig.value, 40);
    // The pair is used up: one more quick tap only starts a new one.
    rig.value = 100;
    rig.now += 0.1;
    rig.tap();
    EXPECT_EQ(rig.value, 100);
}

TEST(StepperGesture, ResetValueIsClampedIntoTheRange)
{
    StepperRule rule = sizeRule;
    rule.resetValue = 1000;
    Rig rig(rule, 100);
    // No time passes between the taps, and a gap of zero still counts as a pair.
    rig.tap();
    rig.tap();
    EXPECT_EQ(rig.value, 400);
}

TEST(StepperGesture, DragsThatMoveTheValueOrEndFarAwayAreNotTaps)
{
    // The clock stands still for the whole test, so only movement or a changed value can keep two
    // presses from pairing.
    Rig rig(sizeRule, 100);
    rig.tap();
    // Up and back down to the start value, released 3 points away: a tap.
    rig.drag({0.0, -2.0, 0.0});
    rig.gesture.dragEnded(3.0, 0.0);
    EXPECT_EQ(rig.value, 40);

    Rig moved(sizeRule, 100);
    moved.tap();
    // The value differs from the start at release, so this is a drag, although the pointer moved
    // just 2 points.
    moved.drag({0.0, -2.0});
    moved.gesture.dragEnded(0.0, -2.0);
    EXPECT_EQ(moved.value, 105);
    moved.tap(); // the drag cleared the first tap
    EXPECT_EQ(moved.value, 105);

    Rig far(sizeRule, 100);
    far.tap();
    far.drag({0.0, 0.0});
    far.gesture.dragEnded(6.0, 6.0); // 8.5 points, value unchanged
    // The far release also cleared the first tap, otherwise this one would complete a pair and
    // reset to 40.
    far.tap();
    EXPECT_EQ(far.value, 100);
}

TEST(StepperGesture, APressWritesAnOutOfRangeValueBackClamped)
{
    Rig rig(sizeRule, 1000);
    // A press without movement already clamps: 1000 becomes 400 in exactly one write.
    rig.gesture.dragChanged(0.0);
    EXPECT_EQ(rig.value, 400);
    EXPECT_EQ(rig.writes, 1);
}

TEST(StepperGesture, ScrollStepsUseTheStepInUseAndClamp)
{
    Rig rig(sizeRule, 100);
    rig.gesture.scrollSteps(1);
    EXPECT_EQ(rig.value, 105);
    rig.shift = true;
    rig.gesture.scrollSteps(-2);
    EXPECT_EQ(rig.value, 103);
    // A huge count has to end at the bound. Shift is still down, so the step is 1 and the product
    // stays within 64 bits.
    rig.gesture.scrollSteps(int64_t{1} << 60);
    EXPECT_EQ(rig.value, 400);
}

// --- Scroll catcher --------------------------------------------------------

struct Catch {
    std::vector<int64_t> calls;
    // The second argument is the precise scrolling distance for one step, 12 points.
    AudioEditorScrollCatcher catcher{[this](int64_t n) { calls.push_back(n); }, 12.0};
};

// The vertical delta comes first here because most cases need only that, while ScrollInput takes
// the horizontal one first.
ScrollInput notch(double dy, double dx = 0, bool shift = false, bool inverted = false)
{
    return {dx, dy, shift, inverted, false, false};
}

ScrollInput precise(double dy, bool began = false, bool inverted = false)
{
    return {0.0, dy, false, inverted, true, began};
}

TEST(AudioEditorScrollCatcher, OneNotchIsOneStepWhateverItsSize)
{
    struct Case {
        const char* name;
        ScrollInput input;
        std::vector<int64_t> calls;
    };
    // For notched wheels only the direction matters: 120 and 960 both give 1, and an inverted
    // device flips the sign.
    const std::vector<Case> cases = {
        {"up", notch(120), {1}},
        {"a large delta is still one", notch(960), {1}},
        {"down", notch(-15), {-1}},
        {"no movement", notch(0), {}},
        {"shift turns the wheel horizontal", notch(0, 120, true), {1}},
        {"horizontal without shift is ignored", notch(0, 120, false), {}},
        {"inverted device", notch(120, 0, false, true), {-1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Catch rig;
        rig.catcher.scroll(c.input);
        EXPECT_EQ(rig.calls, c.calls);
    }
}

TEST(AudioEditorScrollCatcher, PreciseScrollingAccumulatesTwelvePointsPerStep)
{
    Catch rig;
    // 30 points are two steps of 12 with 6 left over. Adding 5 makes 11, still short, and 1 more
    // completes the third step.
    rig.catcher.scroll(precise(30, true));
    EXPECT_EQ(rig.calls, std::vector<int64_t>{2});
    EXPECT_DOUBLE_EQ(rig.catcher.pending(), 6.0);
    rig.catcher.scroll(precise(5));
    EXPECT_EQ(rig.calls.size(), 1u);
    rig.catcher.scroll(precise(1)); // 12 pending
    EXPECT_EQ(rig.calls, (std::vector<int64_t>{2, 1}));
    // A new gesture starts from nothing pending.
    rig.catcher.scroll(precise(11));
    // Had the 11 points been kept, these 3 would make 14 and report another step.
    rig.catcher.scroll(precise(3, true));
    ASSERT_EQ(rig.calls.size(), 2u);
    // Natural scrolling: fingers moving up still raise the value.
    rig.catcher.scroll(precise(-24, true, true));
    EXPECT_EQ(rig.calls.back(), 2);
}

} // namespace
} // namespace zorv::ui
