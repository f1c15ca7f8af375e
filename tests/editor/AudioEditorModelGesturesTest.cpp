/*
 * Plays pointer gestures on the editor model, a press, some drags and a release or cancel, and
 * checks the cursor, selection, slices and loop after them. What lies under the press decides the
 * mode, and the drags then act in that mode until the gesture ends. Release records at most one
 * undo step, while cancel restores the state from before the press. The later tests run each kind
 * of gesture on a long file and send a delete, undo or mode switch before the release. The gesture
 * must then end first, and its remaining moves must do nothing.
 */
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

namespace zorv {
namespace {

namespace mode = AudioEditorPointerMode;

// 1000 frames over a 1000-point waveform at zoom 1: one frame per point.
constexpr double kWidth = 1000.0;

// Counts the model's callbacks beside it. Both lambdas hold this, so the struct must stay where it
// was built while the model can still call them.
struct GestureModel {
    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model = sandbox.makeModel();
    int placed = 0;
    int loopReports = 0;

    explicit GestureModel(int64_t frames = 1000)
    {
        model->load(test::rampBuffer(frames), {}, std::nullopt, std::nullopt, 0);
        model->onWavePlaced = [this] { ++placed; };
        model->onLoopPointsChanged = [this] { ++loopReports; };
    }
    // Writes the fields directly and so adds no undo step, which lets the tests count only the
    // steps their gestures make.
    void withSelection(FrameRange range, int64_t cursor)
    {
        model->selection.set(range);
        model->cursorFrame.set(cursor);
    }
};

TEST(AudioEditorModelGesturesTest, AClickAwayFromTheEndsPlacesTheCursorAsOneUndoStep)
{
    GestureModel g;
    g.withSelection({100, 200}, 200);
    g.model->wavePointerDown(500, std::nullopt, kWidth, false);
    g.model->wavePointerUp();
    EXPECT_EQ(g.model->cursorFrame.peek(), 500);
    EXPECT_FALSE(g.model->selection.peek());
    EXPECT_EQ(g.model->undoStack.peek().size(), 1u);
    // Moving the cursor or selection can be undone but does not alter the content, so the version
    // stays at 0, unlike after a loop edit.
    EXPECT_EQ(g.model->contentVersion.peek(), 0);
    EXPECT_EQ(g.placed, 1);
    EXPECT_FALSE(g.model->pointerMode());
    EXPECT_FALSE(g.model->pressSnapshot);

    g.model->undo();
    EXPECT_EQ(g.model->selection.peek(), (FrameRange{100, 200}));
    EXPECT_EQ(g.model->cursorFrame.peek(), 200);
}

// The cursor alone is not worth an undo step; in the test above it was the dropped selection that
// made one. The position rounds to the nearest frame, 321.4 to 321.
TEST(AudioEditorModelGesturesTest, ACursorClickWithoutSelectionIsNoUndoStep)
{
    GestureModel g;
    g.model->wavePointerDown(321.4, std::nullopt, kWidth, false);
    g.model->wavePointerUp();
    EXPECT_EQ(g.model->cursorFrame.peek(), 321);
    EXPECT_TRUE(g.model->undoStack.peek().empty());
    EXPECT_EQ(g.placed, 1);
}

// The threshold is inclusive and works both ways: 4.9 points from the press is still a click with
// the cursor at 300, while exactly 5 selects and takes the cursor to the pointer.
TEST(AudioEditorModelGesturesTest, APressTurnsIntoASelectionAfterFivePoints)
{
    struct Case {
        double to;
        std::optional<FrameRange> selection;
        int64_t cursor;
    };
    const Case cases[] = {
        {304.9, std::nullopt, 300},
        {295.1, std::nullopt, 300},
        {305.0, FrameRange{300, 305}, 305},
        {295.0, FrameRange{295, 300}, 295},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        GestureModel g;
        g.model->wavePointerDown(300, std::nullopt, kWidth, false);
        g.model->wavePointerDragged(c.to, kWidth);
        EXPECT_EQ(g.model->selection.peek(), c.selection);
        EXPECT_EQ(g.model->cursorFrame.peek(), c.cursor);
        g.model->wavePointerUp();
        EXPECT_EQ(g.model->undoStack.peek().size(), c.selection ? 1u : 0u);
        EXPECT_EQ(g.placed, 1);
    }
}

// The threshold counts once per press. After 310 has started the selection, 302 selects although
// it is 2 points from the press, and returning to 300 leaves an empty range, which is stored as no
// selection.
TEST(AudioEditorModelGesturesTest, OncePastTheThresholdSmallMovesSelect)
{
    GestureModel g;
    g.model->wavePointerDown(300, std::nullopt, kWidth, false);
    g.model->wavePointerDragged(310, kWidth);
    g.model->wavePointerDragged(302, kWidth);
    EXPECT_EQ(g.model->selection.peek(), (FrameRange{300, 302}));
    g.model->wavePointerDragged(300, kWidth);
    EXPECT_FALSE(g.model->selection.peek());
}

// The reach of 6 points is inclusive on both sides of an end. When both ends are in reach the
// upper one wins even if it is farther: at 101 the lower end is 1 point away and the upper 3, yet
// 100 becomes the fixed end.
TEST(AudioEditorModelGesturesTest, SelectionEndsAreGrabbedWithinSixPoints)
{
    struct Case {
        const char* name;
        FrameRange selection;
        double x;
        std::optional<int64_t> fixed; // none: a cursor press
        int64_t cursor;
    };
    const Case cases[] = {
        {"6.0 right of the upper end", {100, 200}, 206.0, 100, 200},
        {"6.0 left of the upper end", {100, 200}, 194.0, 100, 200},
        {"6.1 from the upper end", {100, 200}, 206.1, std::nullopt, 206},
        {"6.0 left of the lower end", {100, 200}, 94.0, 200, 100},
        {"6.1 from the lower end", {100, 200}, 93.9, std::nullopt, 94},
        {"both ends in reach: the upper wins", {100, 104}, 101.0, 100, 104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GestureModel g;
        // The cursor starts at 0, which no case expects, so the value checked below has to come
        // from the press. A grab puts it on the end itself: pressing at 206 gives 200.
        g.withSelection(c.selection, 0);
        g.model->wavePointerDown(c.x, std::nullopt, kWidth, false);
        EXPECT_EQ(g.model->resizingEdge.peek(), c.fixed.has_value());
        if (c.fixed) {
            // The mode stores the end that stays put, not the one being held.
            EXPECT_EQ(g.model->pointerMode(), mode::Mode(mode::Edge{*c.fixed}));
            EXPECT_EQ(g.model->selection.peek(), c.selection);
        } else {
            EXPECT_FALSE(g.model->selection.peek());
        }
        EXPECT_EQ(g.model->cursorFrame.peek(), c.cursor);
        g.model->wavePointerUp();
        EXPECT_FALSE(g.model->resizingEdge.peek());
    }
}

// The press at 203 holds the end at 200 and fixes 100. Dragging to 50 crosses the fixed end, so
// the range is put back in order as 50 ..< 100, with the cursor on the moving end.
TEST(AudioEditorModelGesturesTest, DraggingAGrabbedEndResizesAgainstTheOther)
{
    GestureModel g;
    g.withSelection({100, 200}, 200);
    g.model->wavePointerDown(203, std::nullopt, kWidth, false);
    g.model->wavePointerDragged(50, kWidth);
    EXPECT_EQ(g.model->selection.peek(), (FrameRange{50, 100}));
    EXPECT_EQ(g.model->cursorFrame.peek(), 50);
    g.model->wavePointerUp();
    EXPECT_EQ(g.model->undoStack.peek().size(), 1u);
    EXPECT_EQ(g.placed, 1);
}

// Extending moves the end nearer to the pointer. At 120 the ends are 20 and 80 frames away, so 200
// stays and the result is 120 ..< 200; at 250 the distances are 150 and 50, so 100 stays. Without
// a selection the cursor serves as the fixed end.
TEST(AudioEditorModelGesturesTest, ExtendKeepsTheFartherEndFixed)
{
    struct Case {
        std::optional<FrameRange> selection;
        int64_t cursor;
        double x;
        std::optional<FrameRange> expected;
    };
    const Case cases[] = {
        {FrameRange{100, 200}, 200, 120, FrameRange{120, 200}},
        {FrameRange{100, 200}, 200, 150, FrameRange{150, 200}}, // tie: the upper end stays
        {FrameRange{100, 200}, 200, 250, FrameRange{100, 250}},
        {FrameRange{100, 200}, 200, 80, FrameRange{80, 200}},
        {std::nullopt, 300, 350, FrameRange{300, 350}},
        {std::nullopt, 300, 300, std::nullopt}, // to the cursor itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        GestureModel g;
        g.model->selection.set(c.selection);
        g.model->cursorFrame.set(c.cursor);
        g.model->wavePointerDown(c.x, std::nullopt, kWidth, true);
        EXPECT_EQ(g.model->selection.peek(), c.expected);
        EXPECT_EQ(g.model->cursorFrame.peek(), static_cast<int64_t>(c.x));
        EXPECT_TRUE(g.model->resizingEdge.peek());
        g.model->wavePointerUp();
        // Only the last case, extending to the cursor itself, leaves the selection as it was and
        // so records nothing.
        EXPECT_EQ(g.model->undoStack.peek().size(), c.selection != c.expected ? 1u : 0u);
        EXPECT_EQ(g.placed, 1);
    }
}

// One point is 4 frames here. A pointer 100 points outside counts as 40, so the center moves by
// 160 frames; 10 points outside moves it by 40 more, to 200 in all. Leaving on the right by 100
// then takes back 160, which leaves center - 40.
TEST(AudioEditorModelGesturesTest, DraggingPastAZoomedEdgeScrollsAtMostFortyPointsPerMove)
{
    // 16000 frames at zoom 4: 4000 visible frames over 1000 points.
    GestureModel g(16000);
    g.model->setZoom(4, 8000);
    ASSERT_DOUBLE_EQ(g.model->viewport().length, 4000);
    const double center = g.model->centerFrame.peek();
    g.model->wavePointerDown(500, std::nullopt, kWidth, false);
    const int64_t anchor = g.model->cursorFrame.peek();

    g.model->wavePointerDragged(-100, kWidth);
    EXPECT_DOUBLE_EQ(g.model->centerFrame.peek(), center - 160);
    // Read after the drag, because the selection has to reach the first frame visible once the
    // view has scrolled, not the one visible at the press.
    const int64_t firstEdge = static_cast<int64_t>(g.model->viewport().start);
    EXPECT_EQ(g.model->selection.peek(), (FrameRange{firstEdge, anchor}));
    g.model->wavePointerDragged(-10, kWidth);
    EXPECT_DOUBLE_EQ(g.model->centerFrame.peek(), center - 200);
    g.model->wavePointerDragged(kWidth + 100, kWidth);
    EXPECT_DOUBLE_EQ(g.model->centerFrame.peek(), center - 40);
    g.model->wavePointerUp();
}

// The whole file is visible, so there is nowhere to scroll. The center stays and the position is
// held at frame 0.
TEST(AudioEditorModelGesturesTest, AtZoomOneADragOutsideStopsAtTheFileStart)
{
    GestureModel g;
    const double center = g.model->centerFrame.peek();
    g.model->wavePointerDown(300, std::nullopt, kWidth, false);
    g.model->wavePointerDragged(-100, kWidth);
    EXPECT_EQ(g.model->selection.peek(), (FrameRange{0, 300}));
    EXPECT_DOUBLE_EQ(g.model->centerFrame.peek(), center);
}

// In the expected edge, true means a slice's start and false its end. Where two slices meet at
// 500, both boundaries are equally near, so the side decides: 501 takes the start of slice 1 and
// 499 the end of slice 0. In the gap, 806 and 844 are each exactly 6 points from a boundary and
// still grab it, while 825 is 25 from both.
TEST(AudioEditorModelGesturesTest, SliceBoundariesAreGrabbedOnThePointersSide)
{
    struct Case {
        double x;
        std::optional<AudioEditorSliceEdge> edge;
    };
    // Slices [0, 500), [500, 800) and [850, 1000).
    const Case cases[] = {
        {500.0, AudioEditorSliceEdge{0, false}}, // exactly on a shared boundary: the first visited
        {501.0, AudioEditorSliceEdge{1, true}},
        {499.0, AudioEditorSliceEdge{0, false}},
        {506.0, AudioEditorSliceEdge{1, true}},
        {506.5, std::nullopt},
        {494.0, AudioEditorSliceEdge{0, false}},
        {806.0, AudioEditorSliceEdge{1, false}}, // outside: 6.5 would lose to an inner candidate
        {825.0, std::nullopt},
        {844.0, AudioEditorSliceEdge{2, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        GestureModel g;
        g.model->slicerEnabled.set(true);
        g.model->slices.set({{0, 500}, {500, 800}, {850, 1000}});
        g.model->wavePointerDown(c.x, std::nullopt, kWidth, false);
        if (c.edge) {
            EXPECT_EQ(g.model->pointerMode(), mode::Mode(mode::SliceEdge{*c.edge}));
            EXPECT_FALSE(g.model->pressSnapshot);
        } else {
            EXPECT_TRUE(std::holds_alternative<mode::Cursor>(*g.model->pointerMode()));
        }
    }
}

// The held end may go as far as the next slice's start, so 700 stops at 600. The other way it
// keeps the slice at least one frame long, so -30 gives 0 ..< 1 and not an empty range.
TEST(AudioEditorModelGesturesTest, ASliceDragStopsAtItsNeighbourAndIsOneStep)
{
    GestureModel g;
    g.model->slicerEnabled.set(true);
    g.model->slices.set({{0, 400}, {600, 1000}});
    g.model->wavePointerDown(400, std::nullopt, kWidth, false);
    g.model->wavePointerDragged(700, kWidth);
    EXPECT_EQ(g.model->slices.peek(), (std::vector<FrameRange>{{0, 600}, {600, 1000}}));
    g.model->wavePointerDragged(-30, kWidth);
    EXPECT_EQ(g.model->slices.peek(), (std::vector<FrameRange>{{0, 1}, {600, 1000}}));
    g.model->wavePointerDragged(300, kWidth);
    g.model->wavePointerUp();
    EXPECT_EQ(g.model->undoStack.peek().size(), 1u);
    EXPECT_EQ(g.model->contentVersion.peek(), 0);
    EXPECT_EQ(g.placed, 0);
    g.model->undo();
    EXPECT_EQ(g.model->slices.peek(), (std::vector<FrameRange>{{0, 400}, {600, 1000}}));

    // A cancelled drag puts the slices back and records nothing.
    g.model->wavePointerDown(600, std::nullopt, kWidth, false);
    // The press at 600 holds the second slice's start, and this drag moves it before the cancel.
    g.model->wavePointerDragged(900, kWidth);
    g.model->wavePointerCancelled();
    EXPECT_EQ(g.model->slices.peek(), (std::vector<FrameRange>{{0, 400}, {600, 1000}}));
    EXPECT_EQ(g.model->undoStack.peek().size(), 0u);
}

// A 10000-frame file over 1000 points: the loop 1000 ..< 5000 lies at x 100 and
// 500.
struct LoopGesture : GestureModel {
    // Each point covers 10 frames, so pointer positions in these tests are a tenth of the frame
    // they stand for.
    LoopGesture()
        : GestureModel(10000)
    {
        model->editLoopEnabled.set(true);
        model->loopPoints.set(FrameRange{1000, 5000});
    }
};

// The press at 503 is 3 points from the loop's upper end and grabs it. The end then follows the
// pointer itself, so 700 gives frame 7000 without keeping those 3 points. Listeners hear of the
// drag and again of the release, but the undo step and the new content version come only with the
// release.
TEST(AudioEditorModelGesturesTest, ALoopEdgeDragIsOneLoopStepOnRelease)
{
    LoopGesture g;
    g.withSelection({2000, 3000}, 3000);
    g.model->wavePointerDown(503, std::nullopt, kWidth, false);
    EXPECT_EQ(g.model->pointerMode(), mode::Mode(mode::LoopEdge{false}));
    g.model->wavePointerDragged(700, kWidth);
    EXPECT_EQ(g.model->loopPoints.peek(), (FrameRange{1000, 7000}));
    EXPECT_EQ(g.loopReports, 1);
    EXPECT_TRUE(g.model->undoStack.peek().empty());
    g.model->wavePointerUp();
    EXPECT_EQ(g.model->undoStack.peek().size(), 1u);
    EXPECT_EQ(g.model->contentVersion.peek(), 1);
    EXPECT_EQ(g.loopReports, 2);
    EXPECT_EQ(g.placed, 0);
    EXPECT_EQ(g.model->selection.peek(), (FrameRange{2000, 3000}));

    g.model->undo();
    EXPECT_EQ(g.model->loopPoints.peek(), (FrameRange{1000, 5000}));
    EXPECT_EQ(g.model->contentVersion.peek(), 0);
}

TEST(AudioEditorModelGesturesTest, CancellingALoopDragRestoresItAndReportsOnlyAChange)
{
    for (const bool moved : {true, false}) {
        SCOPED_TRACE(moved);
        LoopGesture g;
        g.model->wavePointerDown(100, 8, kWidth, false);
        if (moved)
            g.model->wavePointerDragged(50, kWidth);
        // Taken after the drag, which reports a change of its own, so the difference counts only
        // what the cancel reports.
        const int reportsBefore = g.loopReports;
        g.model->wavePointerCancelled();
        EXPECT_EQ(g.model->loopPoints.peek(), (FrameRange{1000, 5000}));
        EXPECT_EQ(g.loopReports - reportsBefore, moved ? 1 : 0);
        EXPECT_TRUE(g.model->undoStack.peek().empty());
        EXPECT_EQ(g.model->contentVersion.peek(), 0);
        EXPECT_FALSE(g.model->pointerMode());
        EXPECT_EQ(g.placed, 0);
    }
}

TEST(AudioEditorModelGesturesTest, AnEdgePressClosesTheDialogAndGrabsInTheSamePress)
{
    LoopGesture g;
    g.model->dialog.set(AudioEditorModel::Dialog::gain);
    g.model->wavePointerDown(99, 8, kWidth, false);
    // The open dialog must not swallow the press: the same call closes it and takes hold of the
    // loop's start.
    EXPECT_FALSE(g.model->dialog.peek());
    EXPECT_EQ(g.model->pointerMode(), mode::Mode(mode::LoopEdge{true}));
}

TEST(AudioEditorModelGesturesTest, ExtendIgnoresEdgesAndCancelRestoresTheSelection)
{
    LoopGesture g;
    g.withSelection({2000, 3000}, 3000);
    // This is exactly on the loop's upper end, but extending takes precedence over grabbing. Frame
    // 5000 is nearer to 3000 than to 2000, so 2000 stays fixed.
    g.model->wavePointerDown(500, std::nullopt, kWidth, true);
    EXPECT_EQ(g.model->selection.peek(), (FrameRange{2000, 5000}));
    g.model->wavePointerCancelled();
    EXPECT_EQ(g.model->selection.peek(), (FrameRange{2000, 3000}));
    EXPECT_EQ(g.model->cursorFrame.peek(), 3000);
    EXPECT_TRUE(g.model->undoStack.peek().empty());
    EXPECT_EQ(g.placed, 0);
}

TEST(AudioEditorModelGesturesTest, MovesAndReleasesWithoutAPressDoNothing)
{
    GestureModel g;
    g.model->wavePointerDragged(300, kWidth);
    g.model->wavePointerUp();
    g.model->wavePointerCancelled();
    EXPECT_EQ(g.model->cursorFrame.peek(), 0);
    EXPECT_EQ(g.placed, 0);
    EXPECT_TRUE(g.model->undoStack.peek().empty());
}

// If the gesture outlived the load, the drag would select in the new file and the release would
// record a state taken from the old one.
TEST(AudioEditorModelGesturesTest, LoadingEndsAGestureInProgress)
{
    GestureModel g;
    g.withSelection({100, 200}, 200);
    g.model->wavePointerDown(500, std::nullopt, kWidth, false);
    g.model->load(test::rampBuffer(2000), {}, std::nullopt, std::nullopt, 0);
    g.model->wavePointerDragged(900, kWidth);
    g.model->wavePointerUp();
    // The fresh file's history holds nothing of the old file's gesture.
    EXPECT_TRUE(g.model->undoStack.peek().empty());
    EXPECT_FALSE(g.model->selection.peek());
    EXPECT_EQ(g.model->cursorFrame.peek(), 0);
    EXPECT_EQ(g.placed, 0);
}

// An end's position is its frame less 6000, divided by 4, so 7000 lies at 250. Ends exactly on the
// borders, 0 and 1000, are included, and an end outside the view is left out rather than moved to
// the border.
TEST(AudioEditorModelGesturesTest, SelectionEdgeXsKeepTheVisibleEnds)
{
    GestureModel g(16000);
    g.model->setZoom(4, 8000); // frames 6000 ..< 10000 over 1000 points
    struct Case {
        FrameRange selection;
        std::vector<double> xs;
    };
    const Case cases[] = {
        {{7000, 9000}, {250, 750}}, {{6000, 10000}, {0, 1000}}, {{2000, 8000}, {500}},
        {{9000, 12000}, {750}},     {{1000, 2000}, {}},
    };
    for (const Case& c : cases) {
        g.model->selection.set(c.selection);
        EXPECT_EQ(g.model->selectionEdgeXs(kWidth), c.xs) << c.selection.lower;
    }
    g.model->selection.set(std::nullopt);
    EXPECT_TRUE(g.model->selectionEdgeXs(kWidth).empty());
}

// --- A command while the button is still down --------------------------------

// 96,000 frames over a 960-point waveform: 100 frames per point.
constexpr double kWideWidth = 960.0;
constexpr int64_t kLongFrames = 96000;

// Whether the loop and every slice lie inside the audio (a loop and slices
// that are set are never empty).
::testing::AssertionResult insideTheAudio(const AudioEditorModel& model)
{
    const int64_t frames = model.frameCount();
    const auto inside = [frames](FrameRange r) { return 0 <= r.lower && r.lower < r.upper && r.upper <= frames; };
    // No loop at all passes, as does an empty slice list: an edit may drop what it can no longer
    // place.
    if (const auto loop = model.loopPoints.peek(); loop && !inside(*loop))
        return ::testing::AssertionFailure()
            << "loop " << loop->lower << "..<" << loop->upper << " in " << frames << " frames";
    for (const FrameRange& slice : model.slices.peek()) {
        if (!inside(slice))
            return ::testing::AssertionFailure()
                << "slice " << slice.lower << "..<" << slice.upper << " in " << frames << " frames";
    }
    return ::testing::AssertionSuccess();
}

// Undoes every step, then redoes every one, checking the loop and slices after each.
void walkTheHistory(AudioEditorModel& model)
{
    // The count is taken first because each undo shrinks the stack. Redoing just as often brings
    // the model back to where it started.
    const std::size_t steps = model.undoStack.peek().size();
    for (std::size_t i = 0; i < steps; ++i) {
        model.undo();
        EXPECT_TRUE(insideTheAudio(model)) << "after undo " << i + 1;
    }
    for (std::size_t i = 0; i < steps; ++i) {
        model.redo();
        EXPECT_TRUE(insideTheAudio(model)) << "after redo " << i + 1;
    }
}

// What the gesture moves, to compare before, during and after it.
struct Moved {
    int64_t cursor = 0;
    std::optional<FrameRange> selection;
    std::vector<FrameRange> slices;
    std::optional<FrameRange> loop;
    friend bool operator==(const Moved&, const Moved&) = default;
};

Moved movedOf(const AudioEditorModel& model)
{
    return {model.cursorFrame.peek(), model.selection.peek(), model.slices.peek(), model.loopPoints.peek()};
}

// One gesture kind on a 96,000-frame file with the loop 80000 ..< 90000 and
// the slices 0, 40000, 80000, 96000: how it is set up, pressed, moved and
// released. Each moves something and leaves 48000 ..< 96000 selected.
struct GestureKind {
    const char* name;
    std::function<void(AudioEditorModel&)> setUp;
    std::function<void(AudioEditorModel&)> press;
    // Moves the pointer to x on the waveform (or the same distance in the joint view).
    std::function<void(AudioEditorModel&, double x)> drag;
    double dragTo = 0.0;
    std::function<void(AudioEditorModel&)> release;
};

// The order matters to one test, which picks the loop edge by its index 2.
std::vector<GestureKind> gestureKinds()
{
    // A selection drag from 480 to 960 covers 48000 ..< 96000. The other kinds get that selection
    // here, so a delete removes the same half for all of them.
    const auto selectSecondHalf = [](AudioEditorModel& m) { m.selection.set(FrameRange{48000, 96000}); };
    const auto waveDrag = [](AudioEditorModel& m, double x) { m.wavePointerDragged(x, kWideWidth); };
    const auto waveUp = [](AudioEditorModel& m) { m.wavePointerUp(); };
    return {
        {"selection", [](AudioEditorModel&) {},
         [](AudioEditorModel& m) { m.wavePointerDown(480, std::nullopt, kWideWidth, false); }, waveDrag, 960.0,
         waveUp},
        {"slice edge",
         [selectSecondHalf](AudioEditorModel& m) {
             m.slicerEnabled.set(true);
             selectSecondHalf(m);
         },
         // Just right of 80000: the start of the last slice, which may move right.
         [](AudioEditorModel& m) { m.wavePointerDown(801, std::nullopt, kWideWidth, false); }, waveDrag, 850.0,
         waveUp},
        {"loop edge",
         [selectSecondHalf](AudioEditorModel& m) {
             m.editLoopEnabled.set(true);
             selectSecondHalf(m);
         },
         [](AudioEditorModel& m) { m.wavePointerDown(800, std::nullopt, kWideWidth, false); }, waveDrag, 850.0,
         waveUp},
        // The joint view spans 2 s over 400 points: 5 frames a point, and a
        // drag to the left moves the edge later.
        {"joint",
         [selectSecondHalf](AudioEditorModel& m) {
             // A wave position of 850 becomes 300 - 50 * 20 = -700 in the joint view. That is 1000
             // points left of the press, or 5000 frames, the same distance as 50 points on the
             // waveform.
             m.editLoopEnabled.set(true);
             m.jointHalfSeconds.set(1.0);
             selectSecondHalf(m);
         },
         [](AudioEditorModel& m) { m.jointPointerDown(300, 400); },
         [](AudioEditorModel& m, double x) { m.jointPointerDragged(300 - (x - 800) * 20, 400); }, 850.0,
         [](AudioEditorModel& m) { m.jointPointerUp(); }},
    };
}

struct LongModel {
    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model = sandbox.makeModel();
    int placed = 0;

    explicit LongModel(const GestureKind& kind)
    {
        model->load(test::rampBuffer(kLongFrames), {}, FrameRange{80000, 90000}, std::nullopt, 0);
        model->slices.set({{0, 40000}, {40000, 80000}, {80000, 96000}});
        model->onWavePlaced = [this] { ++placed; };
        // Runs last, on the finished file, so each kind's modes and selection are in place before
        // the first press.
        kind.setUp(*model);
    }
};

TEST(AudioEditorModelGesturesTest, AnEditDuringAGestureEndsItFirstAndKeepsTheHistoryInsideTheAudio)
{
    for (const GestureKind& kind : gestureKinds()) {
        SCOPED_TRACE(kind.name);
        LongModel l(kind);
        AudioEditorModel& m = *l.model;
        // Despite its name this is the state just before the press, the one that undoing the
        // gesture has to bring back.
        const Moved pressed = movedOf(m);
        kind.press(m);
        kind.drag(m, kind.dragTo);
        const Moved dragged = movedOf(m);
        // Without real movement the checks below would pass for a gesture that did nothing.
        ASSERT_NE(dragged, pressed);
        ASSERT_EQ(dragged.selection, (FrameRange{48000, 96000}));

        // Delete with the button still down: the gesture is recorded first.
        m.delete_();
        ASSERT_EQ(m.frameCount(), 48000);
        EXPECT_FALSE(m.pointerMode());
        // The delete leaves 48000 frames, while the loop and the last slice began at 80000 or
        // later. An edge the gesture wrote after the delete could point past the end.
        EXPECT_TRUE(insideTheAudio(m));
        const Moved edited = movedOf(m);

        // The rest of the gesture changes nothing and records nothing.
        kind.drag(m, 300);
        // Neither late call may write. A release that still recorded would add a third step
        // holding positions from the longer file.
        kind.release(m);
        EXPECT_EQ(movedOf(m), edited);
        EXPECT_EQ(m.frameCount(), 48000);
        EXPECT_EQ(m.undoStack.peek().size(), 2u); // the gesture's step, then the delete
        EXPECT_EQ(l.placed, 0);

        walkTheHistory(m);
        EXPECT_EQ(m.frameCount(), 48000);
        EXPECT_EQ(movedOf(m), edited);
        // Undoing the delete brings back what the gesture had moved.
        m.undo();
        EXPECT_EQ(m.frameCount(), kLongFrames);
        EXPECT_EQ(movedOf(m).loop, dragged.loop);
        EXPECT_EQ(movedOf(m).slices, dragged.slices);
        EXPECT_EQ(movedOf(m).selection, dragged.selection);
    }
}

// The undo first has to record the gesture and then take it back. Otherwise there would be no step
// to undo, and the release would record the gesture afterwards. That redo still works shows that
// the late drag and release did not clear it.
TEST(AudioEditorModelGesturesTest, UndoDuringAGestureTakesBackTheGestureAndRedoBringsItBack)
{
    for (const GestureKind& kind : gestureKinds()) {
        SCOPED_TRACE(kind.name);
        LongModel l(kind);
        AudioEditorModel& m = *l.model;
        const Moved pressed = movedOf(m);
        kind.press(m);
        kind.drag(m, kind.dragTo);
        const Moved dragged = movedOf(m);

        m.undo();
        kind.drag(m, 300);
        kind.release(m);
        EXPECT_EQ(movedOf(m).loop, pressed.loop);
        EXPECT_EQ(movedOf(m).slices, pressed.slices);
        EXPECT_EQ(movedOf(m).selection, pressed.selection);
        EXPECT_TRUE(m.undoStack.peek().empty());
        m.redo();
        EXPECT_EQ(movedOf(m).loop, dragged.loop);
        EXPECT_EQ(movedOf(m).slices, dragged.slices);
        EXPECT_EQ(movedOf(m).selection, dragged.selection);
    }
}

TEST(AudioEditorModelGesturesTest, AModeSwitchDuringALoopDragRecordsItAndEndsIt)
{
    // The list is a temporary that ends with this statement. That is fine, as the constructor uses
    // the kind only while it runs and keeps no reference.
    LongModel l(gestureKinds()[2]);
    AudioEditorModel& m = *l.model;
    m.wavePointerDown(800, std::nullopt, kWideWidth, false);
    m.wavePointerDragged(850, kWideWidth);
    m.toggleSlicer(); // switches loop-edit mode off
    EXPECT_FALSE(m.pointerMode());
    EXPECT_EQ(m.undoStack.peek().size(), 1u);
    // The loop edit is committed just as a release would commit it, as one step and one new
    // version.
    EXPECT_EQ(m.contentVersion.peek(), 1);
    m.wavePointerDragged(300, kWideWidth);
    m.wavePointerUp();
    // The start stays where the drag to 850 had put it; the move to 300 after the switch has no
    // effect.
    EXPECT_EQ(m.loopPoints.peek(), (FrameRange{85000, 90000}));
    EXPECT_EQ(m.undoStack.peek().size(), 1u);
}

} // namespace
} // namespace zorv
