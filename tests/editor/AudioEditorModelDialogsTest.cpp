/*
 * Drives the editor model's dialogs as a user would: open one, type or nudge, confirm, then read
 * the model's fields with peek(). The fixture gives its tests a model loaded with a one-channel
 * ramp and a beep counter that shows when input was refused. Confirming is checked from several
 * sides: the dialog closes, the value is stored, the audio changes, and one undo step is added.
 * Table cases often share one model, so the loops set again whatever state the next case depends
 * on.
 */
#include "ModelTestSupport.h"

#include "audio/buffer/Decibel.h"
#include "platform/system/Beep.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zorv {
namespace {

using Dialog = AudioEditorModel::Dialog;

AudioEditorBuffer constantBuffer(int64_t frames, int64_t channels, float value)
{
    return AudioEditorBuffer(SampleVector(static_cast<std::size_t>(frames * channels), value), channels, 44100);
}

// A model with audio loaded, counting the beeps it makes.
struct DialogFixture : ::testing::Test {
    void SetUp() override
    {
        model = sandbox.makeModel();
        model->load(test::rampBuffer(1000), {}, std::nullopt, std::nullopt, 0);
    }

    // Members are destroyed in reverse order, so the sink goes before the counter it increments,
    // and the model before the sandbox that made it.
    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model;
    int beeps = 0;
    platform::ScopedBeepSink sink{[this] { ++beeps; }};
};

// The check asks whether a text can still grow into a number in range, not whether it is one
// already. So "-" and "12." pass, but "24.5" fails because it is already above 24. One separator,
// point or comma, and at most two decimals are allowed.
TEST(AudioEditorModelDbTextTest, AcceptsEntriesInProgressAndRefusesWhatCannotBecomeValid)
{
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"", true},       {"-", true},       {"+", true},       {".", true},        {"12.", true},
        {"12,", true},    {"12,5", true},    {".5", true},      {"-.5", true},      {"-24", true},
        {"24", true},     {"+3,25", true},   {"24.5", false},   {"-30", false},     {"123", false},
        {"1.234", false}, {"1.2.3", false},  {"1.2,3", false},  {"1,2.3", false},   {"--5", false},
        {"5-", false},    {" 5", false},     {"5e1", false},    {"\xD9\xA3", false}, // Arabic-Indic three
        {"5\xCC\x81", false}, // 5 with a combining accent
    };
    for (const auto& c : cases)
        EXPECT_EQ(AudioEditorModel::isValidDbText(c.text, -24, 24), c.valid) << '"' << c.text << '"';
    EXPECT_FALSE(AudioEditorModel::isValidDbText("3", -24, 0));
    EXPECT_TRUE(AudioEditorModel::isValidDbText("-3", -24, 0));
}

// Opening writes the stored number as text with at most two decimals and a plus sign when
// positive. 1.236 becomes +1.24, and -0.004 rounds to zero, which must also lose its minus.
TEST_F(DialogFixture, OpeningShowsTheLastValueRoundedAndSigned)
{
    const struct {
        double stored;
        const char* shown;
    } cases[] = {
        {3, "+3"}, {-1.5, "-1.5"}, {0, "0"}, {0.25, "+0.25"}, {1.236, "+1.24"}, {-0.004, "0"}, {-23.999, "-24"},
    };
    for (const auto& c : cases) {
        model->gainDb.set(c.stored);
        // Set by hand so that the false expected below can only come from opening the dialog.
        model->dialogTypedAhead.set(true);
        model->openGainDialog();
        EXPECT_EQ(model->dialog.peek(), Dialog::gain);
        EXPECT_EQ(model->dialogText.peek(), c.shown) << c.stored;
        EXPECT_FALSE(model->dialogTypedAhead.peek());
    }
    model->normalizeDb.set(-6);
    model->openNormalizeDialog();
    EXPECT_EQ(model->dialog.peek(), Dialog::normalize);
    EXPECT_EQ(model->dialogText.peek(), "-6");
}

TEST_F(DialogFixture, DialogsOpenOnlyWithAudioToWorkOn)
{
    test::ModelSandbox emptySandbox;
    auto empty = emptySandbox.makeModel();
    empty->openGainDialog();
    empty->openNormalizeDialog();
    empty->openStretchDialog();
    empty->openMonoDialog();
    EXPECT_EQ(empty->dialog.peek(), std::nullopt);

    model->openMonoDialog(); // one channel
    EXPECT_EQ(model->dialog.peek(), std::nullopt);
    model->load(test::rampBuffer(100, 2), {}, std::nullopt, std::nullopt, 0);
    model->monoSource.set(AudioEditorMonoSource::right);
    model->openMonoDialog();
    EXPECT_EQ(model->dialog.peek(), Dialog::mono);
    EXPECT_EQ(model->monoSource.peek(), AudioEditorMonoSource::right);

    model->stretchTimePercent.set(150);
    model->stretchSemitones.set(3);
    model->stretchCents.set(-20);
    model->stretchCycle.set(700);
    model->stretchMode.set(AudioEditorModel::StretchMode::s950);
    // Opening puts the amounts back to neutral, 100 percent time and no pitch change, while cycle
    // length and mode keep the values set above.
    model->openStretchDialog();
    EXPECT_EQ(model->dialog.peek(), Dialog::timeStretch);
    EXPECT_EQ(model->stretchTimePercent.peek(), 100);
    EXPECT_EQ(model->stretchSemitones.peek(), 0);
    EXPECT_EQ(model->stretchCents.peek(), 0);
    EXPECT_EQ(model->stretchCycle.peek(), 700);
    EXPECT_EQ(model->stretchMode.peek(), AudioEditorModel::StretchMode::s950);
}

// A key is tried on the current text and refused with a beep if the result could not become valid:
// 2 then 5 would make 25, above 24, so 2 stays. The first accepted key replaces the preset instead
// of extending it.
TEST_F(DialogFixture, TypingKeepsOnlyTextsThatCanBecomeValid)
{
    // "\b" stands for the delete key.
    const struct {
        const char* name;
        Dialog dialog;
        std::vector<const char*> keys;
        const char* text;
        int beeps;
        bool typedAhead;
    } cases[] = {
        {"gain 2 then 5 (25 > 24)", Dialog::gain, {"2", "5"}, "2", 1, true},
        {"normalize - then 3", Dialog::normalize, {"-", "3"}, "-3", 0, true},
        {"normalize 3 is above 0", Dialog::normalize, {"3"}, "0", 1, false},
        {"the first key replaces the preset", Dialog::gain, {"1"}, "1", 0, true},
        {"delete first empties the preset", Dialog::gain, {"\b"}, "", 0, true},
        {"decimals with a comma", Dialog::gain, {"1", "2", ",", "5"}, "12,5", 0, true},
        {"a third decimal", Dialog::gain, {"1", ".", "2", "5", "5"}, "1.25", 1, true},
        {"delete then retype", Dialog::gain, {"2", "3", "\b", "\b", "-", "9"}, "-9", 0, true},
        {"a second sign", Dialog::gain, {"-", "-"}, "-", 1, true},
        {"a pasted text at once", Dialog::gain, {"-12.5"}, "-12.5", 0, true},
    };
    for (const auto& c : cases) {
        // The cases share one model, so the counter and both stored values return to 0. Each
        // dialog then opens with the preset text 0.
        beeps = 0;
        model->gainDb.set(0);
        model->normalizeDb.set(0);
        c.dialog == Dialog::gain ? model->openGainDialog() : model->openNormalizeDialog();
        for (const char* key : c.keys) {
            // The keys are char pointers: string_view compares the characters, where a plain ==
            // would compare addresses.
            if (std::string_view(key) == "\b")
                model->typeAhead("", true);
            else
                model->typeAhead(key);
        }
        EXPECT_EQ(model->dialogText.peek(), c.text) << c.name;
        EXPECT_EQ(beeps, c.beeps) << c.name;
        EXPECT_EQ(model->dialogTypedAhead.peek(), c.typedAhead) << c.name;
    }
    // Other dialogs, or none, take no typing.
    beeps = 0;
    model->dialog.set(Dialog::timeStretch);
    model->dialogText.set("x");
    model->typeAhead("5");
    EXPECT_EQ(model->dialogText.peek(), "x");
    EXPECT_EQ(beeps, 0);
}

// A nudge reads the text, adds the step, holds the sum inside the dialog's range and writes it
// back as text. 23.5 plus 1 would be 24.5 and becomes +24, and 0,5 minus 1 becomes -0.5, with a
// point in place of the comma.
TEST_F(DialogFixture, NudgingStepsAndStopsAtTheLimits)
{
    const struct {
        const char* name;
        Dialog dialog;
        const char* text;
        int64_t step;
        const char* expected;
    } dbCases[] = {
        {"gain up", Dialog::gain, "+3", 1, "+4"},
        {"gain to the top", Dialog::gain, "23.5", 1, "+24"},
        {"gain down through 0", Dialog::gain, "0,5", -1, "-0.5"},
        {"gain to 0", Dialog::gain, "-1", 1, "0"},
        {"normalize stops at 0", Dialog::normalize, "-0.5", 3, "0"},
        {"normalize down", Dialog::normalize, "0", -1, "-1"},
        {"an unfinished text starts from the last value", Dialog::gain, "-", 2, "+4.5"},
    };
    for (const auto& c : dbCases) {
        // The base for the unfinished text: "-" is no number, so the stored 2.5 plus 2 gives +4.5.
        model->gainDb.set(2.5);
        c.dialog == Dialog::gain ? model->openGainDialog() : model->openNormalizeDialog();
        model->dialogText.set(c.text);
        model->nudgeDialog(c.step);
        EXPECT_EQ(model->dialogText.peek(), c.expected) << c.name;
        EXPECT_EQ(model->gainDb.peek(), 2.5) << c.name; // nudging confirms nothing
    }

    // The sources run left, right, mix without wrapping round, so right plus 5 stops at mix and
    // left minus 1 stays left.
    const struct {
        AudioEditorMonoSource from;
        int64_t step;
        AudioEditorMonoSource to;
    } monoCases[] = {
        {AudioEditorMonoSource::left, 1, AudioEditorMonoSource::right},
        {AudioEditorMonoSource::right, 5, AudioEditorMonoSource::mix},
        {AudioEditorMonoSource::mix, 1, AudioEditorMonoSource::mix},
        {AudioEditorMonoSource::left, -1, AudioEditorMonoSource::left},
        {AudioEditorMonoSource::mix, -1, AudioEditorMonoSource::right},
        {AudioEditorMonoSource::right, 0, AudioEditorMonoSource::right},
    };
    // The fixture's audio has one channel, for which openMonoDialog opens nothing, so the dialog
    // is set directly.
    model->dialog.set(Dialog::mono);
    for (const auto& c : monoCases) {
        model->monoSource.set(c.from);
        model->nudgeDialog(c.step);
        EXPECT_EQ(model->monoSource.peek(), c.to) << c.from.rawValue() << " by " << c.step;
    }

    model->openStretchDialog();
    model->nudgeDialog(-80);
    EXPECT_EQ(model->stretchTimePercent.peek(), 25);
    model->nudgeDialog(1000);
    EXPECT_EQ(model->stretchTimePercent.peek(), 400);
    // 400 plus INT64_MAX does not fit in int64_t. The limit has to hold without forming that sum,
    // since signed overflow is undefined behaviour.
    model->nudgeDialog(INT64_MAX);
    EXPECT_EQ(model->stretchTimePercent.peek(), 400);
}

// Confirming is stricter than typing. "3,", "-" and the empty text may stand while typing but are
// not yet numbers, so they beep and leave the dialog open. 25 could not be typed and is put in
// directly to show that the range is checked here too.
TEST_F(DialogFixture, ConfirmingGainReadsTheTextOrBeeps)
{
    const struct {
        const char* text;
        bool applies;
        double db;
    } cases[] = {
        {"3,", false, 0}, {"-", false, 0}, {"", false, 0}, {"25", false, 0}, {"3,5", true, 3.5}, {"-12.25", true, -12.25},
    };
    for (const auto& c : cases) {
        // Loading again gives unscaled audio and an empty history, so an accepted gain cannot
        // carry over into the next case.
        model->load(constantBuffer(100, 1, 0.25f), {}, std::nullopt, std::nullopt, 0);
        beeps = 0;
        model->openGainDialog();
        model->dialogText.set(c.text);
        model->confirmDialog();
        if (!c.applies) {
            EXPECT_EQ(beeps, 1) << c.text;
            EXPECT_EQ(model->dialog.peek(), Dialog::gain) << c.text;
            EXPECT_EQ(model->dialogText.peek(), c.text);
            EXPECT_TRUE(model->undoStack.peek().empty()) << c.text;
            continue;
        }
        EXPECT_EQ(beeps, 0) << c.text;
        EXPECT_EQ(model->dialog.peek(), std::nullopt) << c.text;
        EXPECT_EQ(model->gainDb.peek(), c.db);
        EXPECT_EQ(sandbox.reread()->doubleValue("audio_editor_gain_db"), c.db);
        EXPECT_FLOAT_EQ(model->buffer.peek().sample(50, 0), static_cast<float>(0.25 * dbToGain(c.db))) << c.text;
        EXPECT_EQ(model->undoStack.peek().size(), 1u);
    }
}

TEST_F(DialogFixture, ConfirmedZeroGainIsStillAnEdit)
{
    std::vector<int64_t> reportedVersions;
    // Notes the version as seen from inside the callback. The single 1 expected below means the
    // version is raised before listeners run; raising it afterwards would record 0.
    model->onAudioChanged = [&](const AudioEditorBuffer&, const AudioEditorLengthChange&) {
        reportedVersions.push_back(model->contentVersion.peek());
    };
    const AudioEditorBuffer before = model->buffer.peek();
    model->openGainDialog();
    EXPECT_EQ(model->dialogText.peek(), "0");
    model->confirmDialog();
    EXPECT_EQ(model->buffer.peek(), before);
    EXPECT_EQ(model->undoStack.peek().size(), 1u);
    EXPECT_EQ(model->contentVersion.peek(), 1);
    EXPECT_EQ(reportedVersions, (std::vector<int64_t>{1}));
}

// Each ramp sample equals its frame number, so the peak of 0 ..< 500 is 499, at frame 499. Scaling
// by target over peak therefore puts that frame at dbToGain(-6).
TEST_F(DialogFixture, NormalizeBringsThePeakToTheTarget)
{
    model->load(test::rampBuffer(1000), {}, std::nullopt, FrameRange{0, 500}, 0);
    model->openNormalizeDialog();
    model->typeAhead("-6");
    model->confirmDialog();
    EXPECT_NEAR(model->buffer.peek().sample(499, 0), dbToGain(-6), 1e-6);
    EXPECT_EQ(model->buffer.peek().sample(700, 0), 700.0f); // outside the selection
    EXPECT_EQ(sandbox.reread()->doubleValue("audio_editor_normalize_db"), -6.0);

    // A silent range is left alone but still takes a step.
    model->load(constantBuffer(100, 1, 0.0f), {}, std::nullopt, std::nullopt, 0);
    // The peak is 0, so dividing the target by it would give an infinite gain, and infinity times
    // 0 is not a number. The samples must stay exactly 0.
    model->openNormalizeDialog();
    model->confirmDialog();
    EXPECT_EQ(model->undoStack.peek().size(), 1u);
    EXPECT_EQ(model->buffer.peek().sample(10, 0), 0.0f);
}

TEST_F(DialogFixture, MonoConvertsTheWholeFileFromTheChosenChannel)
{
    SampleVector samples;
    // Left and right carry opposite signs, so a converted sample tells its source: frame 9 is 9
    // from the left, -9 from the right and 0 from a mix.
    for (int i = 0; i < 10; ++i) {
        samples.push_back(static_cast<float>(i));
        samples.push_back(static_cast<float>(-i));
    }
    model->load(AudioEditorBuffer(std::move(samples), 2, 1000), {}, std::nullopt, FrameRange{2, 4}, 3);
    model->monoSource.set(AudioEditorMonoSource::left);
    model->openMonoDialog();
    model->nudgeDialog(1); // right
    model->confirmDialog();
    EXPECT_EQ(model->buffer.peek().channels, 1);
    EXPECT_EQ(model->frameCount(), 10);
    EXPECT_EQ(model->buffer.peek().sample(9, 0), -9.0f);
    // Converting changes no frame count, so the selection still fits and is kept, though it did
    // not limit the conversion.
    EXPECT_EQ(model->selection.peek(), (FrameRange{2, 4}));
    EXPECT_EQ(sandbox.reread()->string("audio_editor_mono_source"), "right");
    EXPECT_EQ(model->dialog.peek(), std::nullopt);
}

TEST_F(DialogFixture, StretchReplacesTheActiveRangeAndSelectsTheResult)
{
    const struct {
        const char* name;
        AudioEditorModel::StretchMode mode;
        std::optional<FrameRange> selection;
        int64_t percent;
        int64_t frames;
        std::optional<FrameRange> selected;
        int64_t cursor;
    } cases[] = {
        {"whole file to 50 %", AudioEditorModel::StretchMode::clean, std::nullopt, 50, 2000, std::nullopt, 2000},
        {"selection to 200 %", AudioEditorModel::StretchMode::clean, FrameRange{1000, 2000}, 200, 5000,
         FrameRange{1000, 3000}, 3000},
        {"cycle stretch of a selection", AudioEditorModel::StretchMode::s950, FrameRange{0, 2000}, 150, 5000,
         FrameRange{0, 3000}, 3000},
    };
    for (const auto& c : cases) {
        std::vector<AudioEditorLengthChange> changes;
        model->onAudioChanged = [&](const AudioEditorBuffer&, const AudioEditorLengthChange& change) {
            changes.push_back(change);
        };
        model->load(constantBuffer(4000, 2, 0.1f), {}, std::nullopt, c.selection, 0);
        model->stretchMode.set(c.mode);
        model->openStretchDialog();
        // The dialog has just opened at 100 percent, so the difference lands on the wanted value:
        // 50 needs -50.
        model->nudgeDialog(c.percent - 100);
        model->confirmDialog();
        EXPECT_EQ(model->frameCount(), c.frames) << c.name;
        EXPECT_EQ(model->buffer.peek().channels, 2) << c.name;
        EXPECT_EQ(model->selection.peek(), c.selected) << c.name;
        EXPECT_EQ(model->cursorFrame.peek(), c.cursor) << c.name;
        const FrameRange processed = c.selection.value_or(FrameRange{0, 4000});
        ASSERT_EQ(changes.size(), 1u) << c.name;
        // The stretched range's new length is the new file length less the untouched frames. For
        // the 1000-frame selection that is 5000 - (4000 - 1000) = 2000.
        EXPECT_EQ(changes[0], AudioEditorLengthChange::stretched(processed, c.frames - (4000 - processed.count())))
            << c.name;
        EXPECT_EQ(model->dialog.peek(), std::nullopt) << c.name;
    }
}

// Positions inside the stretched range scale from its start, later ones shift by the change in
// length and earlier ones stay. With 1000 ..< 2000 doubled, marker 1999 becomes 1000 + 999 * 2 =
// 2998 and marker 3000 becomes 4000. The loop 1500 ..< 2500 has an end in each zone and becomes
// 2000 ..< 3500.
TEST_F(DialogFixture, StretchCarriesMarkersAndLoopWithTheAudioAndUndoGivesThemBack)
{
    using Mode = AudioEditorModel::StretchMode;
    const struct {
        const char* name;
        Mode mode;
        std::optional<FrameRange> selection;
        int64_t percent;
        std::vector<int64_t> markers;
        FrameRange loop;
        // Two markers may meet: at 50 percent, 3999 gives 1999.5, rounds to 2000 and joins the one
        // from 4000. Both stay in the list.
        std::vector<int64_t> movedMarkers;
        FrameRange movedLoop;
    } cases[] = {
        // 4000 frames to 2000: every position halves, halves of a frame round up.
        {"whole file to 50 %", Mode::clean, std::nullopt, 50, {0, 1000, 2001, 3999, 4000}, {1000, 3000},
         {0, 500, 1001, 2000, 2000}, {500, 1500}},
        // 1000 ..< 2000 becomes 1000 ..< 3000; what follows moves on by 1000.
        {"selection to 200 %", Mode::clean, FrameRange{1000, 2000}, 200, {500, 1000, 1500, 1999, 2000, 3000},
         {1500, 2500}, {500, 1000, 2000, 2998, 3000, 4000}, {2000, 3500}},
        // 0 ..< 2000 becomes 0 ..< 3000.
        {"cycle stretch of a selection", Mode::s950, FrameRange{0, 2000}, 150, {0, 1, 1000, 2000, 3999}, {999, 2001},
         {0, 2, 1500, 3000, 4999}, {1499, 3001}},
        // Unchanged length: nothing may move.
        {"whole file at 100 %", Mode::clean, std::nullopt, 100, {1, 1234, 3999}, {7, 3333}, {1, 1234, 3999},
         {7, 3333}},
        {"cycle stretch at 100 %", Mode::s950, FrameRange{100, 3900}, 100, {1, 1234, 3999}, {7, 3333},
         {1, 1234, 3999}, {7, 3333}},
    };
    for (const auto& c : cases) {
        model->load(constantBuffer(4000, 2, 0.1f), c.markers, c.loop, c.selection, 0);
        model->stretchMode.set(c.mode);
        model->openStretchDialog();
        model->nudgeDialog(c.percent - 100);
        model->confirmDialog();
        EXPECT_EQ(model->markerFrames.peek().inFileOrder(), c.movedMarkers) << c.name;
        EXPECT_EQ(model->loopPoints.peek(), c.movedLoop) << c.name;

        // Scaling back could not undo this, as 3999 and 4000 both sit at 2000 after halving. The
        // old positions themselves have to return.
        model->undo();
        EXPECT_EQ(model->frameCount(), 4000) << c.name;
        EXPECT_EQ(model->markerFrames.peek().inFileOrder(), c.markers) << c.name;
        EXPECT_EQ(model->loopPoints.peek(), c.loop) << c.name;
        model->redo();
        EXPECT_EQ(model->markerFrames.peek().inFileOrder(), c.movedMarkers) << c.name;
        EXPECT_EQ(model->loopPoints.peek(), c.movedLoop) << c.name;
    }
}

// With nothing to apply a value to, an unfinished text must not hold the dialog open, so
// confirming closes it without a beep or an undo step.
TEST_F(DialogFixture, ConfirmingWithoutAudioOnlyCloses)
{
    test::ModelSandbox emptySandbox;
    auto empty = emptySandbox.makeModel();
    // openGainDialog does nothing without audio, so the dialog is forced open here.
    empty->dialog.set(Dialog::gain);
    empty->dialogText.set("3,"); // would beep with audio
    empty->confirmDialog();
    EXPECT_EQ(empty->dialog.peek(), std::nullopt);
    EXPECT_TRUE(empty->undoStack.peek().empty());
    EXPECT_EQ(beeps, 0);
    empty->confirmDialog(); // nothing open
    empty->nudgeDialog(1);
    EXPECT_EQ(empty->dialog.peek(), std::nullopt);
}

TEST_F(DialogFixture, AutomaticCycleFollowsTheActiveRange)
{
    // A 441 Hz tone at 44.1 kHz has a period of 100 frames.
    SampleVector tone(8820);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * static_cast<double>(i) / 100.0));
    SampleVector both(tone.begin(), tone.end());
    both.resize(tone.size() * 2, 0.0f); // a silent second half
    std::fill(both.begin() + static_cast<std::ptrdiff_t>(tone.size()), both.end(), 0.0f);
    model->load(AudioEditorBuffer(std::move(both), 1, 44100), {}, std::nullopt, FrameRange{0, 8820}, 0);
    // 1 is no multiple of 100, so a call that changed nothing would fail the next check.
    model->stretchCycle.set(1);
    model->autoStretchCycle();
    // A cycle of one or more whole periods passes. 0 is a multiple of 100 too, and the lower bound
    // below rules it out.
    EXPECT_EQ(model->stretchCycle.peek() % 100, 0);
    EXPECT_GE(model->stretchCycle.peek(), 50);
    EXPECT_LE(model->stretchCycle.peek(), 8000);

    model->select(FrameRange{8820, 17640});
    model->autoStretchCycle();
    // Silence has no period to find, so the cycle becomes 1000 and does not keep the tone's
    // result.
    EXPECT_EQ(model->stretchCycle.peek(), 1000);

    test::ModelSandbox emptySandbox;
    auto empty = emptySandbox.makeModel();
    empty->stretchCycle.set(7);
    empty->autoStretchCycle();
    // Without audio the value stays at 7; the 1000 used for silence is not applied.
    EXPECT_EQ(empty->stretchCycle.peek(), 7);
}

} // namespace
} // namespace zorv
