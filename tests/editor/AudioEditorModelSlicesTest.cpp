/*
 * Exercises the editing of slices, from finding the slice or edge under the pointer to adding,
 * moving, removing, playing and saving them. The fixture loads 2000 frames and turns slice mode
 * on, and the tests, largely tables, put a list in place, run one operation and compare the list
 * and the undo stack. Adding and removing record their own undo step, while moving an edge leaves
 * that to a separate recordSlicesStep call. Slice edits share the model's undo stack but leave the
 * content version at 0, since the audio stays the same.
 */
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace zorv {
namespace {

using Slices = std::vector<FrameRange>;
using SliceEdge = AudioEditorModel::SliceEdge;

// 2000 frames shown whole over a wave area 2000 points wide: x = frame.
struct SlicesFixture : ::testing::Test {
    // Hit testing, adding and saving all need slice mode, so each test starts with it on, and
    // those that check the other case turn it off themselves.
    void SetUp() override
    {
        model = sandbox.makeModel();
        model->load(test::rampBuffer(2000), {}, std::nullopt, std::nullopt, 0);
        model->slicerEnabled.set(true);
    }
    // Sets a starting point and not an edit: the undo stack is emptied afterwards, so a later size
    // of 1 counts only the operation under test.
    void setSlices(Slices list)
    {
        model->slices.set(std::move(list));
        model->undoStack.set({});
    }

    // With one point per frame at zoom 1, the 6-point reach of an edge is also 6 frames.
    static constexpr double width = 2000;
    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model;
};

// An edge is hit up to 6 points away on either side, the limit included: 506 and 494 both find the
// start at 500, and 493.99 finds nothing. Where an end and a start share a position the pointer's
// side decides, so 999 gives the end of slice 0 and 1001 the start of slice 1. A SliceEdge holds
// the slice's index and whether the edge is its start.
TEST_F(SlicesFixture, EdgeHitsPreferThePointersSide)
{
    // Two rows are ties. At exactly 1000 both edges are at distance 0 and the earlier slice's end
    // wins; at 700.5 the ends of the one-frame slice are both half a point away and its start
    // wins.
    const struct {
        const char* name;
        Slices slices;
        double x;
        std::optional<SliceEdge> edge;
    } cases[] = {
        {"on a shared boundary: the earlier end", {{0, 1000}, {1000, 2000}}, 1000, SliceEdge{0, false}},
        {"right of it: the next start", {{0, 1000}, {1000, 2000}}, 1001, SliceEdge{1, true}},
        {"left of it: the earlier end", {{0, 1000}, {1000, 2000}}, 999, SliceEdge{0, false}},
        {"6 points inside", {{500, 1000}}, 506, SliceEdge{0, true}},
        {"6 points outside still hits", {{500, 1000}}, 494, SliceEdge{0, true}},
        {"just over 6 points", {{500, 1000}}, 493.99, std::nullopt},
        {"inside a slice, far from its edges", {{0, 1000}}, 500, std::nullopt},
        {"a one-frame slice: its start first", {{700, 701}}, 700.5, SliceEdge{0, true}},
    };
    for (const auto& c : cases) {
        setSlices(c.slices);
        EXPECT_EQ(model->sliceEdge(c.x, width), c.edge) << c.name;
    }
    model->slicerEnabled.set(false);
    EXPECT_EQ(model->sliceEdge(1000, width), std::nullopt);
}

// A slice is also found from just outside it, within the reach of its edges: 503 still gives the
// slice that ends at 500, and 196 the one that starts at 200. At 700 and 1600 no slice is near
// enough.
TEST_F(SlicesFixture, SliceUnderThePointerAndTheMouse)
{
    setSlices({{0, 100}, {200, 300}, {400, 500}, {1000, 1500}});
    const struct {
        double x;
        std::optional<int64_t> slice;
    } cases[] = {
        {50, 0}, {250, 1}, {503, 2}, {700, std::nullopt}, {1499.9, 3}, {1600, std::nullopt}, {196, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model->slice(c.x, width), c.slice) << c.x;

    // The same under the hovered point, which is in a half-width view here.
    EXPECT_EQ(model->sliceUnderMouse(), std::nullopt);
    // The hover holds a position and the width it was measured in. 125 of 1000 points is frame
    // 250, inside slice 1, and 350 is frame 700, in a gap.
    model->waveHover = AudioEditorModel::WaveHover{125, 1000};
    EXPECT_EQ(model->sliceUnderMouse(), 1);
    model->waveHover = AudioEditorModel::WaveHover{350, 1000};
    EXPECT_EQ(model->sliceUnderMouse(), std::nullopt);
    model->slicerEnabled.set(false);
    // Hovering over slice 1 again makes sure that the empty result comes from the mode being off,
    // as the previous hover point lay over no slice anyway.
    model->waveHover = AudioEditorModel::WaveHover{125, 1000};
    EXPECT_EQ(model->sliceUnderMouse(), std::nullopt);
    EXPECT_EQ(model->slice(50, width), std::nullopt);
}

// Each slice contributes its start and its end, so a boundary shared by two slices is listed
// twice.
TEST_F(SlicesFixture, EdgePositionsFollowTheView)
{
    setSlices({{0, 1000}, {1000, 2000}});
    EXPECT_EQ(model->sliceEdgeXs(width), (std::vector<double>{0, 1000, 1000, 2000}));
    // Zoomed to the second half at 100 points: only visible edges are kept.
    model->zoom.set(2);
    model->centerFrame.set(1500);
    EXPECT_EQ(model->sliceEdgeXs(100), (std::vector<double>{0, 0, 100}));
    model->slicerEnabled.set(false);
    EXPECT_TRUE(model->sliceEdgeXs(100).empty());
}

// The added range wins over what is there: overlapped parts are cut away, covered slices
// disappear, and a slice that surrounds the new one is split in two. Adding 500 to 1500 inside 0
// to 2000 leaves 0 to 500, the new slice, and 1500 to 2000. A range running past the audio is
// clamped, so 1900 to 2500 becomes 1900 to 2000.
TEST_F(SlicesFixture, AddingASliceCutsBackTheOthersAsOneStep)
{
    const struct {
        const char* name;
        Slices before;
        FrameRange added;
        Slices after;
    } cases[] = {
        {"over two slices", {{0, 1000}, {1000, 2000}}, {500, 1500}, {{0, 500}, {500, 1500}, {1500, 2000}}},
        {"inside one slice", {{0, 2000}}, {500, 1500}, {{0, 500}, {500, 1500}, {1500, 2000}}},
        {"over whole slices", {{100, 200}, {300, 400}}, {0, 500}, {{0, 500}}},
        {"a slice sharing the start is cut back", {{500, 600}}, {500, 550}, {{500, 550}, {550, 600}}},
        {"clamped to the audio", {}, {1900, 2500}, {{1900, 2000}}},
    };
    for (const auto& c : cases) {
        setSlices(c.before);
        model->addSlice(c.added);
        EXPECT_EQ(model->slices.peek(), c.after) << c.name;
        // The new slice and the cuts to its neighbours form a single step, so one undo brings back
        // the whole earlier list.
        ASSERT_EQ(model->undoStack.peek().size(), 1u) << c.name;
        model->undo();
        EXPECT_EQ(model->slices.peek(), c.before) << c.name;
        model->redo();
        EXPECT_EQ(model->slices.peek(), c.after) << c.name;
        EXPECT_EQ(model->contentVersion.peek(), 0) << c.name;
    }
}

// An operation that changes nothing must not leave an undo step, or the next undo would appear to
// do nothing. This covers an exact duplicate, a range that is empty or wholly outside the 2000
// frames, and indices below 0 or past the two slices.
TEST_F(SlicesFixture, ChangesThatCannotApplyRecordNothing)
{
    const Slices list{{0, 1000}, {1000, 2000}};
    int plays = 0;
    // Playing changes neither the list nor the stack, so the rows with a bad play index rely on
    // this counter.
    model->onPlayRange = [&](FrameRange, bool) { ++plays; };
    const struct {
        const char* name;
        std::function<void(AudioEditorModel&)> change;
    } cases[] = {
        {"add an existing slice", [](AudioEditorModel& m) { m.addSlice({0, 1000}); }},
        {"add outside the file", [](AudioEditorModel& m) { m.addSlice({2500, 3000}); }},
        {"add an empty range", [](AudioEditorModel& m) { m.addSlice({700, 700}); }},
        {"remove -1", [](AudioEditorModel& m) { m.removeSlice(-1); }},
        {"remove past the end", [](AudioEditorModel& m) { m.removeSlice(2); }},
        {"play -1", [](AudioEditorModel& m) { m.playSlice(-1); }},
        {"play past the end", [](AudioEditorModel& m) { m.playSlice(2); }},
        {"move a missing slice", [](AudioEditorModel& m) { m.moveSliceEdge({5, true}, 10); }},
    };
    for (const auto& c : cases) {
        setSlices(list);
        c.change(*model);
        EXPECT_EQ(model->slices.peek(), list) << c.name;
        EXPECT_TRUE(model->undoStack.peek().empty()) << c.name;
    }
    EXPECT_EQ(plays, 0);
    // Outside slice mode nothing is added either.
    setSlices({});
    model->slicerEnabled.set(false);
    model->addSlice({0, 100});
    EXPECT_TRUE(model->slices.peek().empty());
    EXPECT_TRUE(model->undoStack.peek().empty());
}

// playSlice passes the slice's range on with the loop flag false. removeSlice leaves a gap and
// does not stretch the neighbours: 0 to 500 and 1200 to 2000 stay as they were.
TEST_F(SlicesFixture, RemoveAndPlayOneSlice)
{
    setSlices({{0, 500}, {500, 1200}, {1200, 2000}});
    std::vector<std::pair<FrameRange, bool>> played;
    model->playSlice(1); // no callback installed yet
    model->onPlayRange = [&](FrameRange range, bool loop) { played.emplace_back(range, loop); };
    model->playSlice(1);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].first, (FrameRange{500, 1200}));
    EXPECT_FALSE(played[0].second);

    model->removeSlice(1);
    EXPECT_EQ(model->slices.peek(), (Slices{{0, 500}, {1200, 2000}}));
    EXPECT_EQ(model->undoStack.peek().size(), 1u);
    EXPECT_EQ(model->contentVersion.peek(), 0);
    model->undo();
    EXPECT_EQ(model->slices.peek(), (Slices{{0, 500}, {500, 1200}, {1200, 2000}}));
}

// An edge stops at the neighbouring slice or at the end of the file, and the slice keeps at least
// one frame: a start sent to 900 in 100 to 500 stops at 499. In the last row the slices overlap,
// so the previous end at 700 lies beyond the moved slice's own end at 600. The one-frame rule
// decides there and gives 599.
TEST_F(SlicesFixture, MovingAnEdgeStaysWithinTheNeighboursAndOneFrame)
{
    const struct {
        const char* name;
        Slices before;
        SliceEdge edge;
        int64_t to;
        FrameRange moved;
        std::size_t index;
    } cases[] = {
        {"first start below 0", {{100, 500}}, {0, true}, -50, {0, 500}, 0},
        {"start past its end", {{100, 500}}, {0, true}, 900, {499, 500}, 0},
        {"last end past the file", {{100, 500}}, {0, false}, 5000, {100, 2000}, 0},
        {"end before its start", {{100, 500}}, {0, false}, 50, {100, 101}, 0},
        {"start held by the previous end", {{0, 300}, {400, 800}}, {1, true}, 100, {300, 800}, 1},
        {"end held by the next start", {{0, 300}, {400, 800}}, {0, false}, 600, {0, 400}, 0},
        {"one frame wins over the neighbour", {{0, 700}, {500, 600}}, {1, true}, 0, {599, 600}, 1},
    };
    for (const auto& c : cases) {
        setSlices(c.before);
        model->moveSliceEdge(c.edge, c.to);
        EXPECT_EQ(model->slices.peek()[c.index], c.moved) << c.name;
        // Moving records nothing by itself, so a run of moves can become one step through
        // recordSlicesStep.
        EXPECT_TRUE(model->undoStack.peek().empty()) << c.name;
    }
}

// Recording a move takes two calls: the caller keeps the list from before it and hands that to
// recordSlicesStep afterwards. Undo and redo then exchange only the lists, leaving the cursor at
// 300 and reporting no loop points.
TEST_F(SlicesFixture, ASlicesStepKeepsTheVersionAndUndoesOnlyTheSlices)
{
    setSlices({{0, 1000}});
    model->cursorFrame.set(300);
    std::vector<int> reports;
    model->onLoopPointsChanged = [&] { reports.push_back(1); };
    // This has to be a copy taken before the move, since the move changes the list held by the
    // property.
    const Slices before = model->slices.peek();
    model->moveSliceEdge({0, false}, 800);
    model->recordSlicesStep(before);
    EXPECT_EQ(model->contentVersion.peek(), 0);
    ASSERT_EQ(model->undoStack.peek().size(), 1u);
    // The step carries no buffer, as there is no audio for undo to put back.
    EXPECT_FALSE(model->undoStack.peek()[0].buffer);
    model->undo();
    EXPECT_EQ(model->slices.peek(), before);
    EXPECT_EQ(model->cursorFrame.peek(), 300);
    model->redo();
    EXPECT_EQ(model->slices.peek(), (Slices{{0, 800}}));
    EXPECT_TRUE(reports.empty());
}

// saveSlices checks the same conditions as canSaveSlices and does not rely on the caller having
// asked first. Slice mode must be on, there must be a slice, and the name needs more than spaces
// and tabs.
TEST_F(SlicesFixture, SavingNeedsModeSlicesAndAName)
{
    std::vector<std::pair<Slices, std::string>> saved;
    model->onSaveSlices = [&](const Slices& list, const std::string& name) { saved.emplace_back(list, name); };
    const struct {
        const char* name;
        bool enabled;
        Slices slices;
        const char* slicesName;
        bool canSave;
    } cases[] = {
        {"a plain name", true, {{0, 10}}, "kit", true},
        {"only spaces", true, {{0, 10}}, "   ", false},
        {"spaces and tabs", true, {{0, 10}}, " \t ", false},
        {"empty", true, {{0, 10}}, "", false},
        {"no slices", true, {}, "kit", false},
        {"slice mode off", false, {{0, 10}}, "kit", false},
    };
    for (const auto& c : cases) {
        model->slicerEnabled.set(c.enabled);
        setSlices(c.slices);
        model->slicesName.set(c.slicesName);
        EXPECT_EQ(model->canSaveSlices(), c.canSave) << c.name;
        saved.clear();
        model->saveSlices();
        EXPECT_EQ(saved.size(), c.canSave ? 1u : 0u) << c.name;
    }
    model->slicerEnabled.set(true);
    setSlices({{0, 10}, {10, 20}});
    // Blanks at both ends are trimmed for the callback, while the space between the words stays.
    model->slicesName.set("\t drum loop  ");
    saved.clear();
    model->saveSlices();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].first, (Slices{{0, 10}, {10, 20}}));
    EXPECT_EQ(saved[0].second, "drum loop");
    EXPECT_EQ(model->slicesName.peek(), "\t drum loop  "); // the field keeps what was typed
    EXPECT_TRUE(model->undoStack.peek().empty());
}

} // namespace
} // namespace zorv
