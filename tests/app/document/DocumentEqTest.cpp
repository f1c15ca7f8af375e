// The document's live equaliser: settings to the player, the analyser poll
// and its silent tail, and applying.
#include "DocumentTestSupport.h"

#include "support/MainLoop.h"

#include <gtest/gtest.h>

using namespace zorv;
using namespace zorv::test;

namespace {

// After playback stops the analyser is still polled for 90 silent polls
// (three seconds at 30 a second), then freezes.
constexpr int64_t silentPolls = 90;
// The poll's period: 30 a second.
constexpr int pollIntervalMs = 1000 / 30;

// One second of stereo in an open document with a fake window. The tests drive the poll by hand
// through poll(), except where the main loop's own timer is what is being tested.
class DocumentEq : public testing::Test {
protected:
    void SetUp() override { document = openedDocument(player, folder, rampBuffer(44100, 2, 44100), &windows); }
    AudioEditorModel& model() { return document->model(); }
    // Counts the pushes into the analyser. A poll that feeds it adds two, one for the input point
    // and one for the output, and a poll that does not adds none.
    int64_t revision() const { return document->eq().analyzerRevision.peek(); }
    // Polls as the timer does, `count` times; the pushes made (two per poll).
    int64_t poll(int count)
    {
        const int64_t before = revision();
        for (int i = 0; i < count; ++i)
            document->pollEqAnalyzer();
        return revision() - before;
    }

    RecordingPlayer player;
    TestFolder folder;
    FakeWindows windows;
    std::shared_ptr<AudioDocument> document;
};

TEST_F(DocumentEq, NothingReachesTheAnalyserUntilAudioPlaysThenNinetySilentPollsAfterItStops)
{
    model().toggleEq();
    EXPECT_TRUE(document->eqPolling());
    EXPECT_EQ(windows.last->eqPanel, (std::vector<bool>{true}));
    // The silent tail belongs to playback that has stopped. With none started, even 200 polls push
    // nothing, though polling is on.
    EXPECT_EQ(poll(200), 0);
    EXPECT_FALSE(document->eq().analyzer().hasData(EqAnalyzer::Point::input));

    player.analyzerLevel = 0.5f;
    document->startPlayback();
    // 10 polls at two pushes each.
    EXPECT_EQ(poll(10), 20);
    EXPECT_TRUE(document->eq().analyzer().hasData(EqAnalyzer::Point::output));

    document->stopOwnPlayback();
    // Of these 200 polls only the first 90 push, which gives 180; the other 110 find the tail used
    // up. The idle count also stops at 90 instead of running on to 200.
    EXPECT_EQ(poll(200), 2 * silentPolls);
    EXPECT_EQ(document->eqIdlePolls(), silentPolls);

    // Audio again restarts the count.
    document->startPlayback();
    EXPECT_EQ(poll(1), 2);
    EXPECT_EQ(document->eqIdlePolls(), 0);
}

TEST_F(DocumentEq, AnotherDocumentsPlaybackFeedsNothing)
{
    // Both documents share one player, so it is playing and has a level to give. The poll must ask
    // whose playback it is, not just whether there is any.
    auto other = openedDocument(player, folder, rampBuffer(1000, 1, 44100), nullptr, "other.wav");
    player.analyzerLevel = 0.5f;
    model().toggleEq();
    other->startPlayback();
    EXPECT_EQ(poll(5), 0);
}

TEST_F(DocumentEq, ThePollRunsOnTheMainLoopWhileTheEqualiserIsOn)
{
    player.analyzerLevel = 0.25f;
    document->startPlayback();
    model().toggleEq();
    // Nothing calls pollEqAnalyzer here, so the revisions can only come from the timer. Six of
    // them are three polls.
    EXPECT_TRUE(runMainLoopUntil([&] { return revision() >= 6; }));
    model().toggleEq();
    EXPECT_FALSE(document->eqPolling());
    EXPECT_FALSE(document->eq().analyzer().hasData(EqAnalyzer::Point::input));
    // Read after switching off, so that pushes made before that are not held against the stopped
    // timer.
    const int64_t stopped = revision();
    // Long enough for a poll left running to have fired three times.
    ASSERT_TRUE(runMainLoopForTicks(pollIntervalMs, 3));
    EXPECT_EQ(revision(), stopped);
}

TEST_F(DocumentEq, ThePlayerHearsTheSettingsOnlyWhileTheEqualiserIsOn)
{
    document->startPlayback();
    EXPECT_FALSE(player.plays.back().eq.has_value());

    model().toggleEq();
    // Switching on during playback sends the settings at once, even though they are still the
    // defaults.
    ASSERT_EQ(player.eqs.size(), 1u);
    EXPECT_EQ(player.eqs.back(), EqSettings{});

    EqSettings louder;
    louder.gainDb = 3;
    document->eq().set(louder);
    EXPECT_EQ(player.eqs.back(), louder);
    document->startPlayback();
    // A new playback carries the current settings in its own request, so it does not depend on an
    // earlier update.
    EXPECT_EQ(player.plays.back().eq, louder);

    model().toggleEq();
    // Off is sent as no settings at all, which the player can tell from an equaliser with default
    // ones.
    EXPECT_EQ(player.eqs.back(), std::nullopt);
}

TEST_F(DocumentEq, PendingOnlyWhenOnAndAudible)
{
    EqSettings cut;
    cut.lowCut.on = true;
    document->eq().set(cut);
    EXPECT_FALSE(document->eqPending()); // off
    // Back to the defaults before switching on, so that the next check sees an equaliser that is
    // on but changes nothing. Save then follows the pending state, as the document has no edits of
    // its own.
    document->eq().set(EqSettings{});
    model().toggleEq();
    EXPECT_FALSE(document->eqPending()); // on, transparent
    EXPECT_FALSE(document->isEnabled(EditorCommand::save));
    document->eq().set(cut);
    EXPECT_TRUE(document->eqPending());
    EXPECT_TRUE(document->isEnabled(EditorCommand::save));
}

TEST_F(DocumentEq, ApplyingWritesTheActiveRangeResetsAndSwitchesOff)
{
    model().select({1000, 2000});
    model().toggleEq();
    EqSettings louder;
    louder.gainDb = 6;
    document->eq().set(louder);
    // A copy, because applying replaces the model's audio; after below is a reference to the new
    // state.
    const AudioEditorBuffer before = model().buffer.peek();

    document->eq().onApply();
    const AudioEditorBuffer& after = model().buffer.peek();
    // Frame 500 lies before the selected 1000 to 2000 and must keep its exact value, while frame
    // 1501 lies inside and takes the 6 dB gain.
    EXPECT_EQ(after.sample(500, 0), before.sample(500, 0));
    EXPECT_NE(after.sample(1501, 0), before.sample(1501, 0));
    EXPECT_FALSE(model().eqEnabled.peek());
    EXPECT_EQ(document->eq().settings(), EqSettings{});
    EXPECT_FALSE(document->eqPolling());
    EXPECT_EQ(windows.last->eqPanel, (std::vector<bool>{true, false}));
    EXPECT_TRUE(document->isDocumentEdited());

    // Undo brings back the audio only. The settings stay reset, otherwise the gain would be
    // pending again on top of the restored sound.
    model().undo();
    EXPECT_EQ(model().buffer.peek(), before);
    EXPECT_EQ(document->eq().settings(), EqSettings{});
}

TEST_F(DocumentEq, ApplyingTransparentSettingsChangesNoAudioButStillSwitchesOff)
{
    model().toggleEq();
    document->applyEq();
    EXPECT_FALSE(model().eqEnabled.peek());
    EXPECT_FALSE(document->isDocumentEdited());
    // No undo step is left either, so a later undo does not use up a turn on a change nobody can
    // hear.
    EXPECT_TRUE(model().undoStack.peek().empty());
}

TEST_F(DocumentEq, ThePanelsCloseControlSwitchesOffWithoutApplying)
{
    model().toggleEq();
    EqSettings louder;
    louder.gainDb = 6;
    document->eq().set(louder);
    document->eq().onClose();
    EXPECT_FALSE(model().eqEnabled.peek());
    // Unlike applying, closing keeps the settings, so they are still there when the equaliser is
    // switched on again.
    EXPECT_EQ(document->eq().settings(), louder);
    EXPECT_FALSE(document->isDocumentEdited());
    // A plain toggle would switch the equaliser back on here, so closing has to look at the
    // current state first.
    document->eq().onClose(); // already off: nothing
    EXPECT_FALSE(model().eqEnabled.peek());
}

TEST_F(DocumentEq, ClosingTheDocumentStopsThePoll)
{
    model().toggleEq();
    // Closed with the equaliser still on: the timer has to stop by closing alone, without a toggle
    // first.
    document->close();
    EXPECT_FALSE(document->eqPolling());
}

} // namespace
