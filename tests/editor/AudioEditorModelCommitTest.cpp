#include "ModelTestSupport.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {

// A loaded model with a document's bookkeeping: the callbacks it receives.
struct CommitFixture : ::testing::Test {
    void SetUp() override
    {
        model = sandbox.makeModel();
        model->onAudioChanged = [this](const AudioEditorBuffer&, const AudioEditorLengthChange& change) {
            audioChanges.push_back(change);
        };
        model->onLoopPointsChanged = [this] { ++loopReports; };
    }
    void load(int64_t frames, std::vector<int64_t> markers = {}, std::optional<FrameRange> loop = std::nullopt)
    {
        model->load(test::rampBuffer(frames), std::move(markers), loop, std::nullopt, 0);
    }
    // Removes the frames of `range` through the commit step.
    void deleteRange(FrameRange range)
    {
        const AudioEditorBuffer& audio = model->buffer.peek();
        SampleVector kept(audio.samples().begin(), audio.samples().begin() + range.lower);
        kept.insert(kept.end(), audio.samples().begin() + range.upper, audio.samples().end());
        model->commit(AudioEditorBuffer(std::move(kept), 1, audio.sampleRate), range.lower, std::nullopt,
                      AudioEditorLengthChange::removed(range));
    }
    // Any edit that keeps the length (a light commit for counting steps).
    void touch() { model->commit(model->buffer.peek(), 0, std::nullopt, AudioEditorLengthChange::none()); }

    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model;
    std::vector<AudioEditorLengthChange> audioChanges;
    int loopReports = 0;
};

TEST_F(CommitFixture, LoadClampsWhatTheFileSays)
{
    model->load(test::rampBuffer(1000), {-5, 10, 1100}, FrameRange{900, 1500}, FrameRange{200, 300}, 5000);
    EXPECT_EQ(model->markerFrames.peek().inFileOrder(), (std::vector<int64_t>{0, 10, 1000}));
    EXPECT_EQ(model->loopPoints.peek(), (FrameRange{900, 1000}));
    EXPECT_EQ(model->selection.peek(), (FrameRange{200, 300}));
    EXPECT_EQ(model->lastSelection.peek(), (FrameRange{200, 300}));
    EXPECT_EQ(model->cursorFrame.peek(), 1000);

    model->load(test::rampBuffer(1001), {}, FrameRange{1200, 1500}, std::nullopt, 0);
    EXPECT_EQ(model->loopPoints.peek(), std::nullopt);
    EXPECT_EQ(model->lastSelection.peek(), std::nullopt);
    EXPECT_EQ(model->zoom.peek(), 1.0);
    EXPECT_EQ(model->centerFrame.peek(), 500.5);
    EXPECT_TRUE(audioChanges.empty()); // loading is not an edit
    EXPECT_EQ(loopReports, 0);
}

TEST_F(CommitFixture, MarkersAndLoopFollowEachKindOfChange)
{
    const struct {
        const char* name;
        int64_t newFrames;
        AudioEditorLengthChange change;
        std::vector<int64_t> markers;
        FrameRange loop;
    } cases[] = {
        {"delete 100..<200", 900, AudioEditorLengthChange::removed({100, 200}), {50, 100, 100, 100, 150, 200}, {100, 101}},
        {"insert 10 at 300", 1010, AudioEditorLengthChange::inserted(300, 10), {50, 100, 150, 200, 250, 310}, {100, 200}},
        {"replace 50..<250 by 5", 805, AudioEditorLengthChange::replaced({50, 250}, 5), {50, 50, 50, 50, 55, 105}, {50, 51}},
        {"trim to 150..<400", 250, AudioEditorLengthChange::kept({150, 400}), {0, 0, 0, 50, 100, 150}, {0, 50}},
        {"trim to 300..<400", 100, AudioEditorLengthChange::kept({300, 400}), {0, 0, 0, 0, 0, 0}, {0, 1}},
        // A stretch keeps its audio: positions inside scale with it.
        {"squeeze 100..<300 to 100", 800, AudioEditorLengthChange::stretched({100, 300}, 100),
         {50, 100, 125, 150, 175, 200}, {100, 150}},
        {"stretch the file to 150 %", 1500, AudioEditorLengthChange::stretched({0, 1000}, 1500),
         {75, 150, 225, 300, 375, 450}, {150, 300}},
        // Both loop points land on 100; the end is raised to keep one frame.
        {"squeeze 100..<1000 to 1", 101, AudioEditorLengthChange::stretched({100, 1000}, 1),
         {50, 100, 100, 100, 100, 100}, {100, 101}},
    };
    for (const auto& c : cases) {
        load(1000, {50, 100, 150, 200, 250, 300}, FrameRange{100, 200});
        model->commit(test::rampBuffer(c.newFrames), 0, std::nullopt, c.change);
        EXPECT_EQ(model->markerFrames.peek().inFileOrder(), c.markers) << c.name;
        EXPECT_EQ(model->loopPoints.peek(), c.loop) << c.name;

        // Markers stored in another order keep it; their ascending list follows too.
        load(1000, {300, 250, 200, 150, 100, 50}, FrameRange{100, 200});
        model->commit(test::rampBuffer(c.newFrames), 0, std::nullopt, c.change);
        EXPECT_EQ(model->markerFrames.peek().inFileOrder(), std::vector<int64_t>(c.markers.rbegin(), c.markers.rend()))
            << c.name;
        EXPECT_EQ(model->markerFrames.peek().ascending(), c.markers) << c.name;
    }
    // The document hears of each edit through the audio callback, never the loop one.
    EXPECT_EQ(audioChanges.size(), 16u);
    EXPECT_EQ(loopReports, 0);

    // An edit that empties the file keeps a one-frame loop at 0.
    load(100, {}, FrameRange{10, 20});
    model->commit(AudioEditorBuffer(), 0, std::nullopt, AudioEditorLengthChange::removed({0, 100}));
    EXPECT_EQ(model->loopPoints.peek(), (FrameRange{0, 1}));
}

TEST_F(CommitFixture, VersionsAreNeverReused)
{
    load(1000);
    touch();
    touch();
    EXPECT_EQ(model->contentVersion.peek(), 2);
    model->undo();
    model->undo();
    EXPECT_EQ(model->contentVersion.peek(), 0); // the loaded (saved) version comes back
    touch();
    EXPECT_EQ(model->contentVersion.peek(), 3);
    EXPECT_TRUE(model->redoStack.peek().empty());

    // Undo then redo of a real edit restores its audio and its version.
    deleteRange({100, 200});
    const AudioEditorBuffer edited = model->buffer.peek();
    model->undo();
    EXPECT_EQ(model->buffer.peek().frameCount(), 1000);
    model->redo();
    EXPECT_EQ(model->contentVersion.peek(), 4);
    EXPECT_TRUE(model->buffer.peek().sharesStorageWith(edited));
}

TEST_F(CommitFixture, ANewEditLeavesNothingToRedo)
{
    load(1000);
    deleteRange({100, 200});
    model->undo();
    ASSERT_TRUE(model->canRedo());
    touch();
    EXPECT_FALSE(model->canRedo());
    model->redo();
    EXPECT_EQ(model->frameCount(), 1000);
}

TEST_F(CommitFixture, UndoAndRedoBringBackTheMarkersOfEachStep)
{
    load(1000, {50, 150, 250});
    deleteRange({100, 200});
    ASSERT_EQ(model->markerFrames.peek().inFileOrder(), (std::vector<int64_t>{50, 100, 150}));
    model->undo();
    EXPECT_EQ(model->markerFrames.peek().inFileOrder(), (std::vector<int64_t>{50, 150, 250}));
    model->redo();
    EXPECT_EQ(model->markerFrames.peek().inFileOrder(), (std::vector<int64_t>{50, 100, 150}));
}

TEST_F(CommitFixture, HistoryKeepsTwoHundredSteps)
{
    load(1000);
    for (int i = 0; i < 201; ++i)
        model->select(FrameRange{i % 2, 10});
    ASSERT_EQ(model->undoStack.peek().size(), 200u);
    // The oldest step (before the first select) is gone: its selection was none.
    EXPECT_EQ(model->undoStack.peek().front().selection, (FrameRange{0, 10}));
}

TEST_F(CommitFixture, HistoryKeepsItsAudioWithinTheByteLimit)
{
    // The 1 GiB rule scaled down: a limit of 4,000 bytes and steps of 400
    // samples, each counting 1,600 bytes (400,000,000 in the full-sized case).
    load(400);
    model->maxUndoBytes = 4000;
    touch();
    touch();
    EXPECT_EQ(model->undoStack.peek().size(), 2u);
    touch(); // 4,800 bytes: the oldest goes
    EXPECT_EQ(model->undoStack.peek().size(), 2u);

    // Light steps count nothing.
    model->select(FrameRange{0, 5});
    model->select(FrameRange{0, 6});
    EXPECT_EQ(model->undoStack.peek().size(), 4u);

    // One step over the limit by itself stays, alone.
    model->commit(test::rampBuffer(2000), 0, std::nullopt, AudioEditorLengthChange::inserted(400, 1600));
    model->commit(test::rampBuffer(2000), 0, std::nullopt, AudioEditorLengthChange::none());
    ASSERT_EQ(model->undoStack.peek().size(), 1u);
    EXPECT_EQ(model->undoStack.peek().front().buffer->frameCount(), 2000);
}

TEST_F(CommitFixture, UndoWithoutAudioCallsOnlyWhatChanged)
{
    load(1000);
    model->select(FrameRange{10, 20});
    model->moveCursor(500); // leaves the selection: one step
    model->undo();
    EXPECT_EQ(model->selection.peek(), (FrameRange{10, 20}));
    EXPECT_EQ(loopReports, 0);
    EXPECT_TRUE(audioChanges.empty());
    ASSERT_EQ(model->redoStack.peek().size(), 1u);
    EXPECT_FALSE(model->redoStack.peek().back().buffer);

    // A loop step takes a version; undoing it reports the loop once.
    model->setLoop(FrameRange{100, 200});
    EXPECT_EQ(loopReports, 1);
    EXPECT_EQ(model->contentVersion.peek(), 1);
    model->undo();
    EXPECT_EQ(model->loopPoints.peek(), std::nullopt);
    EXPECT_EQ(model->contentVersion.peek(), 0);
    EXPECT_EQ(loopReports, 2);
    model->redo();
    EXPECT_EQ(model->loopPoints.peek(), (FrameRange{100, 200}));
    EXPECT_EQ(model->contentVersion.peek(), 1);
    EXPECT_EQ(loopReports, 3);
    EXPECT_TRUE(audioChanges.empty());
    model->setLoop(FrameRange{100, 200}); // unchanged: no step
    EXPECT_EQ(model->nextVersion(), 2);
}

TEST_F(CommitFixture, UndoHoldsTheLoopAndSlicesToTheAudioItLeaves)
{
    // A step taken on a longer file, undone on 48,000 frames: the loop and
    // the slices are cut back to the audio, as the cursor and selection are,
    // and what lies wholly outside it goes.
    struct Case {
        std::optional<FrameRange> loop;
        std::optional<FrameRange> keptLoop;
    };
    const Case cases[] = {
        {FrameRange{80000, 90000}, std::nullopt},
        {FrameRange{40000, 90000}, FrameRange{40000, 48000}},
        {FrameRange{100, 200}, FrameRange{100, 200}},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop ? c.loop->lower : -1);
        load(48000, {}, FrameRange{1000, 2000});
        AudioEditorModel::Snapshot step = model->lightSnapshot();
        step.loop = c.loop;
        step.slices = {{0, 40000}, {40000, 60000}, {60000, 90000}};
        step.cursor = 70000;
        model->push(step);
        model->undo();
        EXPECT_EQ(model->loopPoints.peek(), c.keptLoop);
        EXPECT_EQ(model->slices.peek(), (std::vector<FrameRange>{{0, 40000}, {40000, 48000}}));
        EXPECT_EQ(model->cursorFrame.peek(), 48000);
    }

    // With audio the bounds are those of the audio the step puts back.
    load(48000, {}, FrameRange{1000, 2000});
    AudioEditorModel::Snapshot withAudio = model->currentSnapshot(true);
    withAudio.buffer = test::rampBuffer(1000);
    withAudio.loop = FrameRange{500, 5000};
    withAudio.slices = {{0, 800}, {800, 3000}, {3000, 4000}};
    model->push(withAudio);
    model->undo();
    EXPECT_EQ(model->frameCount(), 1000);
    EXPECT_EQ(model->loopPoints.peek(), (FrameRange{500, 1000}));
    EXPECT_EQ(model->slices.peek(), (std::vector<FrameRange>{{0, 800}, {800, 1000}}));
}

TEST_F(CommitFixture, UndoOfAudioReclampsTheViewOnlyWhenTheLengthChanged)
{
    load(100000);
    model->setZoom(10, 99000.0);
    deleteRange({0, 90000});
    model->centerFrame.set(1.0);
    model->undo();
    // 100,000 frames at zoom 10: a window of 10,000, so the centre is at least 5,000.
    EXPECT_EQ(model->centerFrame.peek(), 5000.0);
    model->centerFrame.set(1.0);
    model->redo();
    EXPECT_EQ(model->centerFrame.peek(), 500.0);

    model->commit(test::rampBuffer(10000), 0, std::nullopt, AudioEditorLengthChange::none());
    model->centerFrame.set(1.0); // a centre no clamp would keep
    model->undo();
    EXPECT_EQ(model->centerFrame.peek(), 1.0);
}

TEST_F(CommitFixture, SelectionStepsAreUndoableWithoutAudio)
{
    load(1000);
    model->selectNone(); // nothing selected: no step
    model->moveCursor(20);
    EXPECT_TRUE(model->undoStack.peek().empty());

    model->select(FrameRange{2000, 3000}); // empty after clamping
    EXPECT_TRUE(model->undoStack.peek().empty());
    model->select(FrameRange{-5, 40});
    EXPECT_EQ(model->selection.peek(), (FrameRange{0, 40}));
    EXPECT_EQ(model->cursorFrame.peek(), 40);
    model->cursorFrame.set(3);
    model->select(FrameRange{0, 40}); // already selected: no step, but the cursor moves
    EXPECT_EQ(model->undoStack.peek().size(), 1u);
    EXPECT_EQ(model->cursorFrame.peek(), 40);

    model->selectAll(false);
    model->selectAll(false);
    EXPECT_EQ(model->undoStack.peek().size(), 2u);
    EXPECT_EQ(model->cursorFrame.peek(), 1000);

    model->selectNone();
    EXPECT_EQ(model->selection.peek(), std::nullopt);
    EXPECT_EQ(model->lastSelection.peek(), (FrameRange{0, 1000}));
    EXPECT_EQ(model->undoStack.peek().size(), 3u);
    EXPECT_EQ(model->contentVersion.peek(), 0);
}

TEST_F(CommitFixture, SetBufferCapsTheZoom)
{
    model->zoom.set(50000);
    model->setBuffer(test::rampBuffer(8));
    EXPECT_EQ(model->zoom.peek(), 1.0);
    model->zoom.set(50000);
    model->setBuffer(test::rampBuffer(160000));
    EXPECT_EQ(model->zoom.peek(), 10000.0);
    EXPECT_EQ(model->generation.peek(), 2);
    EXPECT_EQ(*model->peaks.peek(), AudioEditorPeaks(model->buffer.peek()));
}

TEST_F(CommitFixture, CommitInSliceModeDetectsOnTheNewAudio)
{
    load(1000);
    model->sliceMode.set(AudioEditorSlicer::Mode::grid);
    model->sliceDivisions.set(4);
    model->slicerEnabled.set(true);
    model->slices.set({{1, 2}});
    deleteRange({0, 200});
    EXPECT_EQ(model->slices.peek(), AudioEditorSlicer::grid(800, 4, 0, 100));
    model->slicerEnabled.set(false);
    deleteRange({0, 200});
    EXPECT_TRUE(model->slices.peek().empty());
}

} // namespace
} // namespace zorv
