// The document's side of playback against a recording player: what each
// editor state plays, keeping a running playback in step, and the client calls.
#include "DocumentTestSupport.h"

#include "platform/defaults/UserDefaults.h"
#include "settings/Preferences.h"

#include <gtest/gtest.h>

using namespace zorv;
using namespace zorv::test;

namespace {

constexpr int64_t frames = 44100; // one second at 44.1 kHz

// One second of stereo in an open document whose player only records what it is asked for. The
// tests compare those records, so no sound device is needed.
class DocumentPlayback : public testing::Test {
protected:
    void SetUp() override { document = openedDocument(player, folder, rampBuffer(frames, 2, 44100), &windows); }
    AudioEditorModel& model() { return document->model(); }
    // Needs at least one recorded play, since back() on an empty vector is undefined. The
    // reference also goes stale when a later play is added, so tests read it afresh after each
    // start.
    const RecordingPlayer::Play& lastPlay() const { return player.plays.back(); }

    RecordingPlayer player;
    TestFolder folder;
    FakeWindows windows;
    std::shared_ptr<AudioDocument> document;
};

// The editor state a play request meets, and what the engine is asked for.
struct StartCase {
    const char* name;
    std::optional<FrameRange> selection;
    int64_t cursor;
    bool looping;
    bool slicer;
    std::optional<FrameRange> loopPoints;
    bool editLoop;
    int64_t crossfadeStep; // index into the loop crossfade steps (ms)
    // Expected:
    FrameRange range;
    // The frame playback begins at. It may lie before range: a followed file loop started from an
    // earlier cursor plays up to the loop first.
    int64_t start;
    // Not the same as looping above: loop edit mode loops even with looping off.
    bool loop;
    int64_t crossfade;
    // True also when looping is off but the file has loop points and nothing else decides the
    // range. Such a playback covers the whole file, yet can be moved into the loop when looping is
    // switched on.
    bool followsFileLoop;
};

class StartPlayback : public DocumentPlayback, public testing::WithParamInterface<StartCase> {};

TEST_P(StartPlayback, PlaysTheRangeTheEditorStateAsksFor)
{
    const StartCase& c = GetParam();
    AudioEditorModel& m = model();
    if (c.loopPoints)
        m.loopPoints.set(c.loopPoints);
    if (c.slicer)
        m.toggleSlicer();
    if (c.editLoop)
        m.toggleEditLoop();
    // The model offers only a toggle, so it is used just when the state differs from the one
    // wanted. The check comes after the other toggles, in case they touched looping.
    if (c.looping != m.loopEnabled.peek())
        m.toggleLoop();
    m.loopCrossfadeStep.set(c.crossfadeStep);
    // Set for all cases, so that a play without equal power shows that its path did not take the
    // panel's shape.
    m.loopCrossfadeEqualPower.set(true);
    // The cursor and selection go in last, so whatever the toggles above do to them cannot alter
    // the case.
    m.cursorFrame.set(c.cursor);
    m.selection.set(c.selection);

    document->startPlayback();
    ASSERT_EQ(player.plays.size(), 1u);
    const auto& play = lastPlay();
    EXPECT_EQ(play.range, c.range);
    EXPECT_EQ(play.start, c.start);
    EXPECT_EQ(play.loop, c.loop);
    EXPECT_EQ(play.crossfade, c.crossfade);
    // Only the loop paths take the panel's crossfade shape.
    const bool loopPath = c.editLoop || (c.followsFileLoop && c.looping);
    EXPECT_EQ(play.equalPower, loopPath);
    EXPECT_EQ(play.fades.in, 0);
    EXPECT_EQ(play.fades.out, 0);
    EXPECT_EQ(document->playbackFollowsFileLoop(), c.followsFileLoop);
    EXPECT_FALSE(document->playbackIsOneShot());
    EXPECT_TRUE(m.previewPlaying.peek());
}

const FrameRange whole{0, frames};
const FrameRange fileLoop{10000, 30000};

// The cases show an order of choice: loop edit mode first, then the slicer, then a selection, then
// the file loop, then the whole file. A start at or past the range's end falls back to its
// beginning: cursor 30000 with the loop 10000 to 30000 starts at 10000, so the upper frame is not
// part of a range. A crossfade length is passed only in loop edit mode with loop points; step 6
// gives 441 frames there but 0 for a followed loop or without points.
INSTANTIATE_TEST_SUITE_P(
    EditorStates, StartPlayback,
    testing::Values(
        // name, selection, cursor, looping, slicer, loop points, edit loop, xfade step -> range, start, loop, xfade, follows
        StartCase{"cursor", std::nullopt, 5000, false, false, std::nullopt, false, 0, whole, 5000, false, 0, false},
        StartCase{"cursorAtEndPlaysFromZero", std::nullopt, frames, false, false, std::nullopt, false, 0, whole, 0, false, 0, false},
        StartCase{"selectionWhateverTheCursor", FrameRange{2000, 3000}, 9000, false, false, std::nullopt, false, 0, {2000, 3000}, 2000, false, 0, false},
        StartCase{"selectionLooped", FrameRange{2000, 3000}, 0, true, false, std::nullopt, false, 0, {2000, 3000}, 2000, true, 0, false},
        StartCase{"selectionWithAFileLoop", FrameRange{2000, 3000}, 0, true, false, fileLoop, false, 0, {2000, 3000}, 2000, true, 0, false},
        StartCase{"fileLoopFromTheCursor", std::nullopt, 500, true, false, fileLoop, false, 6, fileLoop, 500, true, 0, true},
        StartCase{"fileLoopCursorPastItsEnd", std::nullopt, 30000, true, false, fileLoop, false, 0, fileLoop, 10000, true, 0, true},
        StartCase{"fileLoopWithLoopingOff", std::nullopt, 500, false, false, fileLoop, false, 0, whole, 500, false, 0, true},
        StartCase{"slicerPlaysTheWholeFile", std::nullopt, 500, true, true, fileLoop, false, 0, whole, 500, true, 0, false},
        // 10 ms at 44.1 kHz is 441 frames.
        StartCase{"editLoopTheShownLoop", std::nullopt, 12000, false, false, fileLoop, true, 6, fileLoop, 12000, true, 441, false},
        StartCase{"editLoopCursorPastTheLoop", std::nullopt, 40000, false, false, fileLoop, true, 6, fileLoop, 10000, true, 441, false},
        StartCase{"editLoopWithoutPointsTheWholeFile", std::nullopt, 100, false, false, std::nullopt, true, 6, whole, 100, true, 0, false},
        StartCase{"editLoopIgnoresTheSelection", FrameRange{100, 200}, 12000, false, false, fileLoop, true, 0, fileLoop, 12000, true, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentPlayback, AnEmptyDocumentPlaysNothingAndStopsNothing)
{
    auto empty = AudioDocument::create(player, folder.defaults());
    // The other document plays first, so that the empty one's calls are seen neither to add a play
    // nor to stop the one running.
    document->startPlayback();
    empty->startPlayback();
    empty->play({0, 10}, false);
    EXPECT_EQ(player.plays.size(), 1u);
    EXPECT_TRUE(document->ownPlaybackRunning());
}

TEST_F(DocumentPlayback, ASliceIsPlayedOnceWithTheSliceFadesAndLoopsOnlyWhenBothAsk)
{
    model().sliceFadeInSamples.set(64);
    model().sliceFadeOutSamples.set(128);
    // A slice loops only if the request and the looping switch both say so. Just the last of the
    // four combinations does.
    const struct {
        bool request, looping, loop;
    } cases[] = {{false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
    for (const auto& c : cases) {
        if (model().loopEnabled.peek() != c.looping)
            model().toggleLoop();
        // The range ends 500 frames past the file and must reach the player cut to 44100.
        document->play({1000, frames + 500}, c.request);
        EXPECT_EQ(lastPlay().range, (FrameRange{1000, frames}));
        EXPECT_EQ(lastPlay().start, 1000);
        EXPECT_EQ(lastPlay().loop, c.loop);
        EXPECT_EQ(lastPlay().fades.in, 64);
        EXPECT_EQ(lastPlay().fades.out, 128);
        // One-shot follows the request alone. With a looped request and looping off the slice does
        // not repeat, but it is still not a one-shot, so the looping switch can act on it later.
        EXPECT_EQ(document->playbackIsOneShot(), !c.request);
    }
    const auto before = player.plays.size();
    // Wholly past the end, so cutting it to the file leaves nothing and no play is asked for.
    document->play({frames + 10, frames + 20}, false);
    EXPECT_EQ(player.plays.size(), before);
}

TEST_F(DocumentPlayback, SwitchingLoopingMovesAWholeFilePlaybackIntoTheFileLoopAndBack)
{
    model().loopPoints.set(fileLoop);
    document->startPlayback();
    ASSERT_TRUE(document->playbackFollowsFileLoop());
    model().toggleLoop();
    model().toggleLoop();
    // The playback starts with looping off, over the whole file. The first toggle narrows it to
    // the file loop and the second widens it again, each sending a new range as well as the flag,
    // with no restart.
    EXPECT_EQ(player.loopUpdates, (std::vector<RecordingPlayer::LoopUpdate>{{fileLoop, 0, false}, {whole, 0, false}}));
    EXPECT_EQ(player.loopFlags, (std::vector<bool>{true, false}));
}

TEST_F(DocumentPlayback, SwitchingLoopingChangesOnlyTheFlagOfASelectionAndNothingOfAOneShotSlice)
{
    model().selection.set(FrameRange{100, 900});
    document->startPlayback();
    model().toggleLoop();
    // A selection keeps its range whatever the looping switch says, so only the flag is sent.
    EXPECT_TRUE(player.loopUpdates.empty());
    EXPECT_EQ(player.loopFlags, (std::vector<bool>{true}));

    // This replaces the selection's playback with a one-shot. The next toggle must send nothing,
    // so the list of flags stays as it was.
    document->play({100, 900}, false);
    model().toggleLoop();
    EXPECT_EQ(player.loopFlags, (std::vector<bool>{true}));
}

TEST_F(DocumentPlayback, LoopPointChangesRetargetTheEditedLoopAndWidenAFollowedLoopWhenRemoved)
{
    model().loopPoints.set(fileLoop);
    model().toggleEditLoop();
    document->startPlayback();
    model().setLoop({12000, 20000});
    // In loop edit mode the running playback takes the new range at once, without a second play
    // request.
    EXPECT_EQ(player.loopUpdates.back(), (RecordingPlayer::LoopUpdate{{12000, 20000}, 0, false}));

    model().toggleEditLoop(); // stops own playback
    EXPECT_FALSE(document->ownPlaybackRunning());
    document->startPlayback(); // looping off: the whole file, following the file loop
    ASSERT_TRUE(document->playbackFollowsFileLoop());
    // Updates were already recorded in loop edit mode, so the check compares with this count
    // instead of expecting an empty list.
    const auto updates = player.loopUpdates.size();
    model().loopCrossfadeStep.set(2); // a loop report with loop points: nothing to do
    EXPECT_EQ(player.loopUpdates.size(), updates);
    // The playback still follows a file loop that no longer exists. The report that comes next has
    // to give it the whole file as its range.
    model().loopPoints.set(std::nullopt);
    model().loopCrossfadeStep.set(3); // a loop report without loop points
    EXPECT_EQ(player.loopUpdates.back(), (RecordingPlayer::LoopUpdate{whole, 0, false}));
}

TEST_F(DocumentPlayback, LoopEditModeStopsOwnPlaybackAndShowsTheLoopPanel)
{
    document->startPlayback();
    model().toggleEditLoop();
    EXPECT_FALSE(document->ownPlaybackRunning());
    // The second toggle only closes the panel again, which the window records as false after true.
    model().toggleEditLoop();
    EXPECT_EQ(windows.last->loopPanel, (std::vector<bool>{true, false}));
}

TEST_F(DocumentPlayback, TheJointPreviewStartsOneSecondBeforeTheLoopEndButNotBeforeItsStart)
{
    const struct {
        FrameRange loop;
        int64_t start;
    } cases[] = {{{0, 17640}, 0}, {{1000, 18640}, 1000}, {{0, frames}, 0}}; // 0.4 s loops and the whole second
    // Four seconds of mono, with a loop from one second to four, so a full second fits before the
    // loop's end: 176400 - 44100 = 132300, which is 3 * 44100.
    auto long3s = openedDocument(player, folder, rampBuffer(4 * 44100, 1, 44100), nullptr, "long.wav");
    long3s->model().loopPoints.set(FrameRange{44100, 4 * 44100});
    long3s->model().toggleEditLoop();
    long3s->model().onPlayJoint();
    EXPECT_EQ(lastPlay().range, (FrameRange{44100, 4 * 44100}));
    EXPECT_EQ(lastPlay().start, 3 * 44100);
    EXPECT_TRUE(lastPlay().loop);

    // Here one second back from the end reaches the loop's start or goes beyond it. For the loop
    // 1000 to 18640 it would be 18640 - 44100 = -25460, so the start is held at 1000. This
    // document is not in loop edit mode, and the preview plays the loop all the same.
    for (const auto& c : cases) {
        model().loopPoints.set(c.loop);
        model().onPlayJoint();
        EXPECT_EQ(lastPlay().range, c.loop);
        EXPECT_EQ(lastPlay().start, c.start);
    }
}

TEST_F(DocumentPlayback, AnEditStopsPlaybackButASpectralResultOfTheSameShapeIsHeard)
{
    document->startPlayback();
    model().select({0, 100});
    // An ordinary edit stops the playback, which would otherwise go on with audio that is no
    // longer the document's.
    model().silence();
    EXPECT_FALSE(document->ownPlaybackRunning());
    EXPECT_FALSE(model().previewPlaying.peek());

    model().selectNone();
    model().toggleSpectral();
    document->startPlayback();
    // A copy with one sample changed and the same number of frames. Since every position still
    // means the same frame, the player can exchange the audio under a running playback.
    AudioEditorBuffer edited = model().buffer.peek();
    edited.mutableSamples()[0] = 0.5f;
    model().commit(edited, 0, std::nullopt, AudioEditorLengthChange::none());
    EXPECT_TRUE(document->ownPlaybackRunning());
    // One exchange and no stop: the new audio is heard from where playback already is.
    EXPECT_EQ(player.swaps, 1);
    EXPECT_TRUE(document->isDocumentEdited());
}

TEST_F(DocumentPlayback, ClickingTheWaveRestartsOnlyARunningPlayback)
{
    model().cursorFrame.set(300);
    // With nothing playing, placing the cursor only moves it. The same call during playback starts
    // again from the new frame.
    model().onWavePlaced();
    EXPECT_TRUE(player.plays.empty());
    document->startPlayback();
    model().cursorFrame.set(700);
    model().onWavePlaced();
    ASSERT_EQ(player.plays.size(), 2u);
    EXPECT_EQ(lastPlay().start, 700);
}

TEST_F(DocumentPlayback, ThePlayButtonStartsOrStopsAndAnotherDocumentStartingStopsThisOne)
{
    auto other = openedDocument(player, folder, rampBuffer(1000, 1, 44100), nullptr, "other.wav");
    model().onPreviewChanged(true);
    EXPECT_TRUE(model().previewPlaying.peek());
    // The playhead is there as soon as playback starts, before the player has reported any
    // position.
    EXPECT_EQ(model().playheads.peek().size(), 1u);

    other->model().onPreviewChanged(true);
    // Nothing was called on this document. It learns through the shared player that it lost the
    // playback, and clears its button and playhead.
    EXPECT_FALSE(model().previewPlaying.peek());
    EXPECT_TRUE(model().playheads.peek().empty());
    EXPECT_TRUE(other->ownPlaybackRunning());

    // "Stop" from a document that is not playing stops the engine for anyone.
    model().onPreviewChanged(false);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(other->model().previewPlaying.peek());
}

TEST_F(DocumentPlayback, TheHeldLevelOnlyRisesAndPeaksOfZeroAreIgnored)
{
    // Traced through: 0.2 is taken, 0 is ignored, 0.5 raises the level, 0.3 is lower and changes
    // nothing, and -1 is ignored. That leaves 0.5.
    for (float peak : {0.2f, 0.0f, 0.5f, 0.3f, -1.0f})
        document->playbackPeak(peak);
    EXPECT_EQ(model().maxLevel.peek(), 0.5f);
}

TEST_F(DocumentPlayback, ThePlayheadFollowsTheHeardFrameAndTheViewFollowsWhenAsked)
{
    model().setZoom(64, 0);
    // Read after zooming, so that a move of the view by the zoom itself is not mistaken for
    // following the playhead.
    const double centre = model().centerFrame.peek();
    document->playbackPosition(40000.0);
    EXPECT_EQ(model().playheads.peek(), (std::vector<AudioEditorPlayhead>{{0, 40000.0}}));
    EXPECT_EQ(model().centerFrame.peek(), centre);

    // These defaults are shared by the whole process, so the key is removed again below; left set,
    // it would make the view follow in later tests too. The check between the two is an EXPECT,
    // which lets the removal run even when it fails.
    platform::UserDefaults::standard().set(std::string(Preferences::followPlayheadKey), true);
    document->playbackPosition(40000.0);
    EXPECT_NE(model().centerFrame.peek(), centre);
    platform::UserDefaults::standard().remove(std::string(Preferences::followPlayheadKey));

    model().previewPlaying.set(true);
    // No position means that playback has ended. The button state was set by hand above, as no
    // playback was started here, so it can be seen to be cleared.
    document->playbackPosition(std::nullopt);
    EXPECT_FALSE(model().previewPlaying.peek());
    EXPECT_TRUE(model().playheads.peek().empty());
}

TEST_F(DocumentPlayback, ClosingStopsOwnPlaybackOnly)
{
    auto other = openedDocument(player, folder, rampBuffer(1000, 1, 44100), nullptr, "other.wav");
    document->startPlayback();
    // The closing document does not own the running playback, so it must leave the shared player
    // alone.
    other->close();
    EXPECT_TRUE(document->ownPlaybackRunning());
    document->close();
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(DocumentPlayback, CallbacksOfAGoneDocumentDoNothing)
{
    auto gone = AudioDocument::create(player, folder.defaults());
    AudioEditorModel* model = &gone->model();
    // Copied out before the reset, because the model goes with its document and the pointer is
    // then dangling. The copy stands for a callback that is still held somewhere when the document
    // is freed.
    auto callback = model->onPreviewChanged;
    gone.reset();
    callback(true); // must not reach the freed document
    EXPECT_TRUE(player.plays.empty());
}

} // namespace
