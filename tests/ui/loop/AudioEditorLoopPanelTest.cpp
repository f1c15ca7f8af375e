/*
 * Drives a real, shown loop panel on top of a real model and checks both directions between them.
 * A test changes the model or clicks a control, lets the event loop run so that the panel can
 * refresh, and then reads the controls or the model. The sound has 1000 frames at 1000 Hz, so one
 * frame is one millisecond and expected values can be worked out by hand. The later tests measure
 * geometry, text widths and pixels, which is why the fixture fixes the font and the panel's size
 * first.
 */
#include "ui/loop/AudioEditorLoopPanel.h"

#include "editor/ModelTestSupport.h"
#include "support/MainLoop.h"
#include "ui/buttons/EditorButton.h"
#include "ui/controls/AudioEditorStepperField.h"
#include "ui/kit/ViewKit.h"
#include "ui/loop/AudioEditorJointView.h"
#include "ui/loop/LoopPanelCheckbox.h"
#include "ui/loop/LoopPanelText.h"
#include "ui/support/ViewTestSupport.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace zorv::ui {
namespace {

using Proposal = AudioEditorLoopFinder::Proposal;

// 1000 frames at 1000 Hz of a square wave whose sign changes every 10 frames.
AudioEditorBuffer squareWave(int64_t frames = 1000)
{
    // Frames 0 to 9 are at 0.5, 10 to 19 at -0.5, and so on, so the first sign change falls at
    // frame 10.
    SampleVector samples(static_cast<std::size_t>(frames));
    for (int64_t f = 0; f < frames; ++f)
        samples[static_cast<std::size_t>(f)] = (f / 10) % 2 == 0 ? 0.5f : -0.5f;
    return AudioEditorBuffer(std::move(samples), 1, 1000);
}

// The order of the members matters: the model is made from the sandbox, and the panel, built on
// the model, is declared last so that it is destroyed before both.
class LoopPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the panel exists, because widths and heights are later compared with
        // metrics of this font. A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(test::useBundledFont());
        // The first nullopt is the loop, so tests start without one.
        model->load(squareWave(), {}, std::nullopt, std::nullopt, 0);
        model->timeUnit.set(AudioEditorTimeUnit::samples);
        // Switches loop editing on, which the joint button needs in order to play.
        model->toggleEditLoop();
        // Joins text, command and suffix so that a tooltip shows what was passed in. The suffix is
        // read through this at the time of the call. The view carries its own size, as a
        // string_view need not end in a zero.
        help = [this](const QString& text, std::string_view command) {
            return text + QStringLiteral(" | ") + QString::fromUtf8(command.data(), static_cast<int>(command.size())) +
                   QString::fromStdString(shortcutSuffix);
        };
        panel = std::make_unique<AudioEditorLoopPanel>(*model, AudioEditorTheme::standard(),
                                                       AudioEditorLayout::documentWindow(), help);
        // The default size, on which the exact numbers in the geometry tests rest.
        panel->resize(700, 330);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get(), test::mustHappenWithinMs));
        settle();
    }

    // Lets the panel follow the model (its refresh runs from the event loop).
    static void settle()
    {
        // Several rounds, so that work queued during one round, such as a layout after a text
        // change, gets another in which to run.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    // Asked of the panel at each use instead of being kept, because a theme change rebuilds the
    // controls and would leave old pointers dangling.
    const AudioEditorLoopPanel::Controls& c() const { return panel->controls(); }

    // Settles after the click, so callers can read the refreshed controls at once. A failed ASSERT
    // here leaves only this helper; the calling test goes on.
    void click(QAbstractButton* button, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton, modifiers, button->rect().center());
        settle();
    }

    // Start, end and length in that order; the length is the end minus the start, so 200 and 700
    // give 500.
    std::vector<QString> points() const { return {c().start->text(), c().end->text(), c().length->text()}; }

    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model = sandbox.makeModel();
    std::string shortcutSuffix;
    AudioEditorHelp help;
    std::unique_ptr<AudioEditorLoopPanel> panel;
};

// The starting state: no loop, no crossfade, no candidates, loop editing on and no preview
// playing.
TEST_F(LoopPanel, WithoutALoopTheWholeFileIsShown)
{
    EXPECT_EQ(points(), (std::vector<QString>{"0", "1000", "1000"}));
    EXPECT_EQ(c().pointsNote->text(), QStringLiteral("No loop yet: whole file shown"));
    // Step 23 stands for 3000 ms and stays reachable although the sound lasts only one second;
    // what does not fit is limited later, not in the stepper's range.
    EXPECT_EQ(c().crossfade->rule().upper, 23);
    // Crossfade step 0 leaves nothing to write into the audio.
    EXPECT_FALSE(c().apply->isEnabled());
    EXPECT_TRUE(c().find->isEnabled());
    EXPECT_FALSE(c().previousCandidate->isEnabled());
    EXPECT_FALSE(c().nextCandidate->isEnabled());
    EXPECT_EQ(c().status->text(), QString());
    EXPECT_TRUE(c().linear->isActive());
    EXPECT_FALSE(c().equalPower->isActive());
    EXPECT_TRUE(c().joint->isEnabled());
    EXPECT_FALSE(c().joint->isActive());
}

TEST_F(LoopPanel, ValuesFollowTheLoopTheUnitAndTheFormat)
{
    model->loopPoints.set(FrameRange{200, 700});
    settle();
    EXPECT_EQ(points(), (std::vector<QString>{"200", "700", "500"}));
    EXPECT_EQ(c().pointsNote->text(), QString());

    // From samples to seconds: frame 200 at 1000 Hz becomes 0.200 s.
    model->toggleTimeUnit();
    settle();
    EXPECT_EQ(points(), (std::vector<QString>{"0.200 s", "0.700 s", "0.500 s"}));

    // A format that cannot store loop points says so, loop or not.
    model->canStoreLoop.set(false);
    settle();
    EXPECT_EQ(c().pointsNote->text(), QStringLiteral("Not saved in this format (WAV / AIFF only)"));
    model->loopPoints.set(std::nullopt);
    settle();
    EXPECT_EQ(c().pointsNote->text(), QStringLiteral("Not saved in this format (WAV / AIFF only)"));

    // No audio at all: every value is frame 0.
    model->load(AudioEditorBuffer(), {}, std::nullopt, std::nullopt, 0);
    settle();
    // The unit chosen above outlives the load, hence seconds here. An empty buffer must not lead
    // to a division or a range that breaks the texts.
    EXPECT_EQ(points(), (std::vector<QString>{"0.000 s", "0.000 s", "0.000 s"}));
}

TEST_F(LoopPanel, NudgesAndZeroCrossingSnappingMoveTheModelsLoop)
{
    struct Step {
        const char* what;
        // A pointer to a member, so that a row can name a button while the controls themselves are
        // looked up at the time of the click.
        EditorButton* AudioEditorLoopPanel::Controls::*button;
        bool shift;
        FrameRange loop;
    };
    using C = AudioEditorLoopPanel::Controls;
    // The rows build on one another: the end goes from 1000 to 990 with Shift, then one frame
    // later to 991, while the start stays at 11.
    const Step byFrames[] = {
        {"start later", &C::startLater, false, {1, 1000}}, // creates loop points from the whole file
        {"start later ×10", &C::startLater, true, {11, 1000}},
        {"end earlier ×10", &C::endEarlier, true, {11, 990}},
        {"end later", &C::endLater, false, {11, 991}},
    };
    for (const Step& s : byFrames) {
        click(c().*s.button, s.shift ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(model->loopPoints.peek(), s.loop) << s.what;
    }
    // The first nudge created a loop, so the note about the missing one is gone.
    EXPECT_EQ(c().pointsNote->text(), QString());

    // From here the same buttons jump between sign changes instead of counting frames, starting
    // from the loop {11, 991}. The end goes to 990, then ten crossings of 10 frames back to 890.
    // The start goes forward from 11 to 20 and back to 10.
    click(c().zeroCrossing);
    ASSERT_TRUE(model->loopZeroCrossing.peek());
    // The square wave changes sign at every multiple of 10.
    const Step byCrossings[] = {
        {"end to the previous crossing", &C::endEarlier, false, {11, 990}},
        {"end ten crossings back", &C::endEarlier, true, {11, 890}},
        {"start to the next crossing", &C::startLater, false, {20, 890}},
        {"start to the previous crossing", &C::startEarlier, false, {10, 890}},
    };
    for (const Step& s : byCrossings) {
        click(c().*s.button, s.shift ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(model->loopPoints.peek(), s.loop) << s.what;
    }
    // Each click was one undo step.
    EXPECT_EQ(model->undoStack.peek().size(), 8u);

    click(c().zeroCrossing);
    EXPECT_FALSE(model->loopZeroCrossing.peek());
}

// Nothing settles between the change and the reads, so the tooltips must be right as soon as they
// are asked for and not only after the panel's next refresh.
TEST_F(LoopPanel, NudgeToolTipsFollowTheZeroCrossingSwitch)
{
    EXPECT_EQ(DeferredToolTip::textOf(c().startEarlier), QStringLiteral("Earlier by one sample (Shift: ten)"));
    EXPECT_EQ(DeferredToolTip::textOf(c().endLater), QStringLiteral("Later by one sample (Shift: ten)"));
    model->loopZeroCrossing.set(true);
    EXPECT_EQ(DeferredToolTip::textOf(c().startEarlier), QStringLiteral("To the previous zero crossing (Shift: ten)"));
    EXPECT_EQ(DeferredToolTip::textOf(c().endLater), QStringLiteral("To the next zero crossing (Shift: ten)"));
}

TEST_F(LoopPanel, CrossfadeStepperShapeAndApplyReachTheModel)
{
    model->loopPoints.set(FrameRange{200, 700});
    // One notch up on the stepper: 1 ms, one frame at 1000 Hz.
    QWheelEvent notch(QPointF(5, 5), c().crossfade->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(c().crossfade, &notch);
    settle();
    EXPECT_EQ(model->loopCrossfadeStep.peek(), 1);
    // The loop starts at frame 200, so the one frame of audio the crossfade needs before the start
    // exists.
    EXPECT_TRUE(c().apply->isEnabled());

    // Both shape buttons show a single flag in the model, so turning one on has to turn the other
    // off.
    click(c().equalPower);
    EXPECT_TRUE(model->loopCrossfadeEqualPower.peek());
    EXPECT_TRUE(c().equalPower->isActive());
    EXPECT_FALSE(c().linear->isActive());
    click(c().linear);
    EXPECT_FALSE(model->loopCrossfadeEqualPower.peek());
    EXPECT_TRUE(c().linear->isActive());

    // Kept for comparison only: the test asks that the version changes, not by how much.
    const int64_t version = model->contentVersion.peek();
    click(c().apply);
    EXPECT_NE(model->contentVersion.peek(), version); // the audio was written
    // Applying puts the step back to 0, which in turn disables the button, so a second press
    // cannot write the same crossfade again.
    EXPECT_EQ(model->loopCrossfadeStep.peek(), 0);
    EXPECT_FALSE(c().apply->isEnabled());

    // A double click on the stepper puts it back to none.
    model->loopCrossfadeStep.set(23);
    // The value is checked once, after two further single clicks, so those must not move it away
    // from 0 either.
    QTest::mouseDClick(c().crossfade, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseClick(c().crossfade, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseClick(c().crossfade, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(model->loopCrossfadeStep.peek(), 0);
}

// Step 4 asks for 5 ms, which is 5 frames here. A start at 0 leaves no audio to fade in, so
// applying is off; a start at 3 still allows a shorter crossfade; a start at 200 has room for the
// full length and gets no note.
TEST_F(LoopPanel, ACrossfadeCutShortByTheLoopStartIsNoted)
{
    struct Case {
        FrameRange loop;
        int64_t step;
        const char* note;
        bool canApply;
    };
    const Case cases[] = {
        {{0, 500}, 4, "limited to 0 (audio before the start)", false},
        {{3, 500}, 4, "limited to 3 (audio before the start)", true}, // 5 ms wanted, 3 frames there
        {{200, 700}, 4, "", true},
        {{200, 700}, 0, "", false},
    };
    for (const Case& k : cases) {
        // Both values are set for each row, so no row depends on the one before it.
        model->loopPoints.set(k.loop);
        model->loopCrossfadeStep.set(k.step);
        settle();
        EXPECT_EQ(c().crossfadeNote->text(), QString::fromUtf8(k.note)) << k.loop.lower << " " << k.step;
        EXPECT_EQ(c().apply->isEnabled(), k.canApply) << k.loop.lower << " " << k.step;
    }
}

TEST_F(LoopPanel, SearchStatesShowInTheStatusAndButtons)
{
    // Sets the state directly instead of starting a search, so the waiting text can be checked
    // without racing a real analysis.
    model->loopAnalyzing.set(true);
    settle();
    EXPECT_EQ(c().status->text(), QStringLiteral("Analyzing the sound, please wait…"));
    EXPECT_FALSE(c().find->isEnabled());

    // An empty result ends the analyzing state and leaves the notice behind. Find is available
    // again, but there is still no candidate to step to.
    model->finishLoopSearch({}, model->generation.peek(), false);
    settle();
    EXPECT_EQ(c().status->text(), QStringLiteral("No loop found: the sound is too short or too quiet"));
    EXPECT_TRUE(c().find->isEnabled());
    EXPECT_FALSE(c().nextCandidate->isEnabled());

    // A nudge clears the notice.
    click(c().startLater);
    EXPECT_EQ(c().status->text(), QString());
}

// Runs the real search from the button to the notice. The sound is 200 frames of zeros, in which
// there is no loop to find.
TEST_F(LoopPanel, FindLoopsOnSilenceEndsWithTheNotice)
{
    model->load(AudioEditorBuffer(SampleVector(200, 0.0f), 1, 1000), {}, std::nullopt, std::nullopt, 0);
    settle();
    click(c().find);
    // Waits for the text with the event loop running, because the few rounds in settle need not be
    // enough for a search to finish.
    EXPECT_TRUE(test::runMainLoopUntil(
        [&] { return c().status->text() == QStringLiteral("No loop found: the sound is too short or too quiet"); },
        5000));
    EXPECT_TRUE(c().find->isEnabled());
}

TEST_F(LoopPanel, CandidateButtonsStepThroughTheSearchResult)
{
    const std::vector<Proposal> found = {{{100, 600}, 0.875}, {{120, 640}, 0.5}};
    // Puts a finished result into the model, so the test controls the candidates and their order.
    model->loopFound.set(AudioEditorModel::LoopFound{found, model->generation.peek(), false});
    settle();
    // No loop is set yet, so none of the candidates is the one shown and the status gives only
    // their number.
    EXPECT_EQ(c().status->text(), QStringLiteral("2 loop candidates"));
    ASSERT_TRUE(c().nextCandidate->isEnabled());

    // With no candidate shown, next takes the first one.
    click(c().nextCandidate);
    EXPECT_EQ(model->loopPoints.peek(), (FrameRange{100, 600}));
    EXPECT_EQ(c().status->text(), QStringLiteral("Candidate 1 of 2 · match 88 %"));
    click(c().nextCandidate);
    EXPECT_EQ(model->loopPoints.peek(), (FrameRange{120, 640}));
    click(c().nextCandidate); // wraps
    EXPECT_EQ(model->loopPoints.peek(), (FrameRange{100, 600}));
    // Going back from the first candidate wraps to the last.
    click(c().previousCandidate);
    EXPECT_EQ(c().status->text(), QStringLiteral("Candidate 2 of 2 · match 50 %"));
    // "Find Loops" with candidates at hand steps instead of searching.
    click(c().find);
    EXPECT_EQ(model->loopPoints.peek(), (FrameRange{100, 600}));
    // Find moved from candidate 2 to candidate 1 and started no analysis.
    EXPECT_FALSE(model->loopAnalyzing.peek());

    // One candidate: stepping is possible only while it is not the loop shown.
    model->loopFound.set(AudioEditorModel::LoopFound{{found[1]}, model->generation.peek(), false});
    settle();
    // The loop is still {100, 600} while the only candidate is {120, 640}, so the status names a
    // number and not a position.
    EXPECT_EQ(c().status->text(), QStringLiteral("1 loop candidate"));
    EXPECT_TRUE(c().previousCandidate->isEnabled());
    click(c().previousCandidate);
    EXPECT_EQ(c().status->text(), QStringLiteral("Candidate 1 of 1 · match 50 %"));
    // Now the only candidate is the loop shown, so a step in either direction would lead back to
    // it.
    EXPECT_FALSE(c().previousCandidate->isEnabled());
    EXPECT_FALSE(c().nextCandidate->isEnabled());
}

TEST_F(LoopPanel, JointButtonStopsOrPlaysThroughTheDocumentsCallbacks)
{
    std::vector<std::string> calls;
    model->onPreviewChanged = [&](bool on) { calls.push_back(on ? "preview on" : "preview off"); };
    model->onPlayJoint = [&] { calls.push_back("joint"); };

    click(c().joint);
    // Only the model's state changes here; no callback may come from it, as the list at the end
    // shows.
    model->previewPlaying.set(true);
    settle();
    EXPECT_TRUE(c().joint->isActive());
    click(c().joint);
    model->previewPlaying.set(false);
    model->toggleEditLoop(); // loop editing off: the button does nothing
    settle();
    EXPECT_FALSE(c().joint->isActive());
    click(c().joint);
    // Three clicks but two entries: the last click, with playback stopped and loop editing off,
    // reached neither callback.
    EXPECT_EQ(calls, (std::vector<std::string>{"joint", "preview off"}));
}

TEST_F(LoopPanel, CommandToolTipsGoThroughTheHelpFunction)
{
    // The part after the bar is the command name that the panel handed to the help function, so
    // this checks the wording and the command together.
    EXPECT_EQ(DeferredToolTip::textOf(c().find),
              QStringLiteral("Analyse the whole sound for the best loops and take the best one; again = the next "
                             "candidate | findLoop"));
    EXPECT_EQ(DeferredToolTip::textOf(c().apply),
              QStringLiteral("Write the crossfade into the audio (undoable): the loop's end fades into the audio "
                             "before its start | applyLoopCrossfade"));
    EXPECT_EQ(DeferredToolTip::textOf(c().joint),
              QStringLiteral("Play the loop from a second before its end: hear the joint | playLoopJoint"));
    // Asked afresh each time, so a shortcut assigned later shows at once.
    shortcutSuffix = " (Ctrl+L)";
    EXPECT_TRUE(DeferredToolTip::textOf(c().find).endsWith(QStringLiteral("findLoop (Ctrl+L)")));

    // These are ordinary widget tooltips with no command behind them, so they are read directly
    // and carry no suffix.
    EXPECT_EQ(c().previousCandidate->toolTip(), QStringLiteral("Previous loop candidate"));
    EXPECT_EQ(c().nextCandidate->toolTip(), QStringLiteral("Next loop candidate"));
    EXPECT_TRUE(c().zeroCrossing->toolTip().startsWith(QStringLiteral("‹ › jump from zero crossing")));
}

TEST_F(LoopPanel, JointViewTakesTheRoomTheRowsLeave)
{
    // With a loop the points row has no note: every row is one button high.
    model->loopPoints.set(FrameRange{200, 700});
    settle();
    const QRect joint = c().jointView->geometry();
    EXPECT_EQ(joint.left(), AudioEditorLoopPanel::inset);
    EXPECT_EQ(joint.top(), AudioEditorLoopPanel::inset);
    EXPECT_EQ(joint.width(), 700 - 2 * AudioEditorLoopPanel::inset);
    // Three rows of button height under it, 8 points apart.
    const int rows = 3 * 24 + 3 * AudioEditorLoopPanel::rowGap;
    // Three gaps for three rows, because one lies between the joint view and the first row. With
    // 24 for a row and 8 for a gap, the rows take 72 + 24 = 96 of the height.
    EXPECT_EQ(joint.height(), 330 - 2 * AudioEditorLoopPanel::inset - rows);
    // The joint button sits at the right end of the last row.
    const QRect button(c().joint->mapTo(panel.get(), QPoint(0, 0)), c().joint->size());
    // QRect::right() and bottom() give the last pixel inside the rectangle, one less than left
    // plus width or top plus height, hence the - 1.
    EXPECT_EQ(button.right(), 700 - AudioEditorLoopPanel::inset - 1);
    EXPECT_EQ(button.bottom(), 330 - AudioEditorLoopPanel::inset - 1);
}

// Every note stays one line at every panel size, from the window's minimum
// (640 x 260) through its default (700 x 330) to wide: what does not fit is
// cut at the tail, with the whole text as tooltip, and the rows keep the
// button height. Measured in the bundled font, in which the two points notes
// and the crossfade note are too long for the default size.
TEST_F(LoopPanel, EveryNoteStaysOneLineCutAtTheTailAtEverySize)
{
    struct Case {
        const char* text;
        // Brings the model from the common starting state below to the one in which the note
        // appears.
        std::function<void()> make;
        LoopPanelText* AudioEditorLoopPanel::Controls::*note;
        bool cutAtTheDefaultSize;
    };
    const Case cases[] = {
        {"Not saved in this format (WAV / AIFF only)", [this] { model->canStoreLoop.set(false); },
         &AudioEditorLoopPanel::Controls::pointsNote, true},
        {"No loop yet: whole file shown", [] {}, &AudioEditorLoopPanel::Controls::pointsNote, true},
        {"limited to 0.000 s (audio before the start)",
         [this] {
             model->timeUnit.set(AudioEditorTimeUnit::seconds);
             model->loopPoints.set(FrameRange{0, 500});
             model->loopCrossfadeStep.set(4);
         },
         &AudioEditorLoopPanel::Controls::crossfadeNote, true},
        {"No loop found: the sound is too short or too quiet",
         [this] { model->finishLoopSearch({}, model->generation.peek(), false); },
         &AudioEditorLoopPanel::Controls::status, false},
    };
    // Starts at the default, shrinks to the minimum and then grows, so a note that was cut must
    // also get its full text back.
    const QSize sizes[] = {{700, 330}, {640, 260}, {820, 400}, {2400, 600}};
    // Measured apart from the widget, with the font the notes are expected to use, so the widget's
    // own idea of its width is not taken on trust.
    const QFontMetricsF noteFont(ui::font(AudioEditorLayout::documentWindow().buttonFontSize, FontWeight::medium));
    // Rounded up because a widget's height is a whole number while the font's may not be.
    const int oneLine = static_cast<int>(std::ceil(noteFont.height()));
    for (const Case& k : cases) {
        // Undoes what the previous case left. Without it, canStoreLoop would stay false after the
        // first case and its note would hide the one about the missing loop.
        model->canStoreLoop.set(true);
        model->timeUnit.set(AudioEditorTimeUnit::samples);
        model->loopPoints.set(std::nullopt);
        model->loopCrossfadeStep.set(0);
        k.make();
        for (const QSize size : sizes) {
            panel->resize(size);
            settle();
            const LoopPanelText& note = *(c().*k.note);
            // Stops the test on a wrong text, since the measurements below would then say nothing
            // about this case.
            ASSERT_EQ(note.text(), QString::fromUtf8(k.text));
            const std::string where = std::string(k.text) + " at " + std::to_string(size.width()) + "x" +
                                      std::to_string(size.height());
            EXPECT_EQ(note.height(), oneLine) << where;
            const QString shown = note.shownText();
            // Half a point of tolerance, as text widths are fractional and the widget's width is
            // whole.
            EXPECT_LE(noteFont.horizontalAdvance(shown), note.width() + 0.5) << where;
            if (shown == note.text()) {
                EXPECT_TRUE(note.toolTip().isEmpty()) << where;
            } else {
                // U+2026 is the ellipsis. Once it is chopped off, the rest must be the unchanged
                // beginning of the text, which rules out a cut in the middle.
                ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << where;
                EXPECT_TRUE(note.text().startsWith(shown.chopped(1))) << where;
                EXPECT_EQ(note.toolTip(), note.text()) << where;
            }
            if (size == QSize(700, 330)) {
                EXPECT_EQ(shown != note.text(), k.cutAtTheDefaultSize) << where;
            }
            if (size.width() == 2400) {
                EXPECT_EQ(shown, note.text()) << where;
            }
            // The rows stay one button high: the joint view keeps the rest.
            const int rows = 3 * 24 + 3 * AudioEditorLoopPanel::rowGap;
            // If a note wrapped to a second line its row would grow and the joint view would lose
            // that height.
            EXPECT_EQ(c().jointView->height(), size.height() - 2 * AudioEditorLoopPanel::inset - rows) << where;
            // The note never reaches under the checkbox or past the panel's edge.
            const QRect box(note.mapTo(panel.get(), QPoint(0, 0)), note.size());
            EXPECT_LE(box.right(), size.width() - AudioEditorLoopPanel::inset - 1) << where;
            if (k.note == &AudioEditorLoopPanel::Controls::pointsNote) {
                // The x just past the checkbox's last pixel, in panel coordinates. As the note
                // must start beyond it, at least one pixel column stays free between them.
                const QPoint checkboxEnd = c().zeroCrossing->mapTo(panel.get(), QPoint(c().zeroCrossing->width(), 0));
                EXPECT_GT(box.left(), checkboxEnd.x()) << where;
            }
        }
    }
}

TEST_F(LoopPanel, PaintsItsBackgroundInTheThemeAndFollowsAThemeChange)
{
    const QImage before = test::grabbed(*panel);
    // A pixel near the corner, where no control covers the background.
    EXPECT_EQ(test::pixel(before, 3, 3), opaqueThemeColor(AudioEditorTheme::standard(), AudioEditorThemeColor::topbarBg));

    AudioEditorTheme red = AudioEditorTheme::standard();
    // Written as red, green, blue, alpha: 0xC0, 0x20, 0x20 and 0x80. The pixel below is expected
    // in the full color, so the panel must paint it opaque despite the half alpha.
    red.colors.set(AudioEditorThemeColor::topbarBg, 0xC0202080);
    panel->setTheme(red);
    settle();
    const QImage after = test::grabbed(*panel);
    EXPECT_EQ(test::pixel(after, 3, 3), QColor(0xC0, 0x20, 0x20));
    // The rebuilt controls still follow the model.
    model->loopPoints.set(FrameRange{5, 50});
    settle();
    // Read from the panel again after the theme change, so this is the text of a rebuilt field and
    // proves that it is connected to the model.
    EXPECT_EQ(panel->controls().start->text(), QStringLiteral("5"));
}

} // namespace
} // namespace zorv::ui
