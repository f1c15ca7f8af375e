/*
 * Checks the loop panel's texts and enabling rules as plain functions of their inputs, without
 * building a widget. Most checks are rows of inputs and expected results walked by a loop. Only
 * the last test needs a model: it presses the joint button and records which document callback is
 * called.
 */
#include "ui/loop/AudioEditorLoopPanelState.h"

#include "editor/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zorv::ui {
namespace {

using State = AudioEditorLoopPanelState;
using Proposal = AudioEditorLoopFinder::Proposal;

// The format decides first: when loop points cannot be stored, the note is the same with and
// without a loop. Only a storable format lets a missing loop show.
TEST(AudioEditorLoopPanelState, PointsNoteTellsWhyNoStoredLoopIsShown)
{
    struct Case {
        bool canStore;
        bool hasLoop;
        const char* note;
    };
    const Case cases[] = {
        {false, false, "Not saved in this format (WAV / AIFF only)"},
        {false, true, "Not saved in this format (WAV / AIFF only)"},
        {true, false, "No loop yet: whole file shown"},
        {true, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(State::pointsNoteText(c.canStore, c.hasLoop), QString::fromUtf8(c.note)) << c.canStore << c.hasLoop;
}

// A running analysis comes first, then the candidate shown, then the number of candidates, then
// the notice. A list that is not empty beats the notice, as the row with one candidate and a
// notice shows.
TEST(AudioEditorLoopPanelState, StatusTakesTheFirstRuleThatApplies)
{
    // 0.875 and 0.125 are exact in binary, so times 100 they give true halves and the rows below
    // really test how ties round.
    const std::vector<Proposal> three = {{{0, 10}, 0.875}, {{5, 20}, 0.5}, {{7, 30}, 0.125}};
    const std::vector<Proposal> one = {{{0, 10}, 0.994}};
    const std::optional<std::string> notice = "No loop found: the sound is too short or too quiet";
    struct Case {
        bool analyzing;
        std::optional<std::size_t> index;
        // A pointer, so that rows share the lists above; those must outlive the table.
        const std::vector<Proposal>* candidates;
        std::optional<std::string> notice;
        const char* status;
    };
    const std::vector<Proposal> none;
    const Case cases[] = {
        {true, 0, &three, notice, "Analyzing the sound, please wait…"},
        {false, 0, &three, std::nullopt, "Candidate 1 of 3 · match 88 %"}, // 87.5 rounds away from zero
        {false, 2, &three, std::nullopt, "Candidate 3 of 3 · match 13 %"}, // 12.5 as well
        {false, 0, &one, std::nullopt, "Candidate 1 of 1 · match 99 %"},
        {false, std::nullopt, &none, notice, "No loop found: the sound is too short or too quiet"},
        {false, std::nullopt, &none, std::nullopt, ""},
        {false, std::nullopt, &one, notice, "1 loop candidate"},
        {false, std::nullopt, &three, std::nullopt, "3 loop candidates"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(State::statusText(c.analyzing, c.index, *c.candidates, c.notice), QString::fromUtf8(c.status));
}

// With one candidate the index decides: while it is unset a step can still take that candidate, at
// 0 a step would only lead back to it.
TEST(AudioEditorLoopPanelState, CandidateStepsNeedAnotherCandidateToGoTo)
{
    struct Case {
        std::size_t count;
        std::optional<std::size_t> index;
        bool enabled;
    };
    const Case cases[] = {
        {0, std::nullopt, false}, {1, std::nullopt, true}, {1, 0, false}, {2, 0, true}, {2, std::nullopt, true},
        {5, 4, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(State::candidateStepsEnabled(c.count, c.index), c.enabled) << c.count;
}

TEST(AudioEditorLoopPanelState, SmallTextsOfThePanel)
{
    struct Step {
        int64_t step;
        const char* text;
    };
    // Steps outside 0 to 23 are clamped: 99 reads like step 23 (3000 ms) and -1 like step 0.
    for (const Step s : {Step{0, "0 ms"}, Step{6, "10 ms"}, Step{23, "3000 ms"}, Step{99, "3000 ms"}, Step{-1, "0 ms"}})
        EXPECT_EQ(State::crossfadeStepText(s.step), QString::fromUtf8(s.text)) << s.step;

    struct Nudge {
        bool zeroCrossing;
        bool earlier;
        const char* text;
    };
    const Nudge nudges[] = {
        {true, true, "To the previous zero crossing (Shift: ten)"},
        {true, false, "To the next zero crossing (Shift: ten)"},
        {false, true, "Earlier by one sample (Shift: ten)"},
        {false, false, "Later by one sample (Shift: ten)"},
    };
    for (const Nudge& n : nudges)
        EXPECT_EQ(State::nudgeToolTip(n.zeroCrossing, n.earlier), QString::fromUtf8(n.text));

    // The limit arrives as finished text and is inserted unchanged. When nothing is limited it is
    // ignored and the note is empty.
    EXPECT_EQ(State::crossfadeNoteText(true, QStringLiteral("0.000 s")),
              QStringLiteral("limited to 0.000 s (audio before the start)"));
    EXPECT_EQ(State::crossfadeNoteText(false, QStringLiteral("12")), QString());

    struct Match {
        double match;
        int64_t percent;
    };
    for (const Match m : {Match{0.875, 88}, Match{0.125, 13}, Match{0.0, 0}, Match{1.0, 100}, Match{0.994, 99}})
        EXPECT_EQ(State::matchPercent(m.match), m.percent) << m.match;
}

TEST(AudioEditorLoopPanelState, JointButtonStopsPlaysOrDoesNothing)
{
    struct Case {
        bool playing;
        bool editing;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {true, true, {"preview false"}},
        {true, false, {"preview false"}},
        {false, true, {"play joint"}},
        {false, false, {}},
    };
    test::ModelSandbox sandbox;
    for (const Case& c : cases) {
        // A fresh model keeps one row's flags out of the next. The callbacks hold a reference to
        // calls and are cleared below before it goes out of scope.
        auto model = sandbox.makeModel();
        std::vector<std::string> calls;
        model->onPreviewChanged = [&](bool on) { calls.push_back(on ? "preview true" : "preview false"); };
        model->onPlayJoint = [&] { calls.push_back("play joint"); };
        // Setting the flag must not call onPreviewChanged itself, or calls would hold an extra
        // entry.
        model->previewPlaying.set(c.playing);
        model->editLoopEnabled.set(c.editing);
        pressJointButton(*model);
        EXPECT_EQ(calls, c.calls) << c.playing << c.editing;

        // Without the document's callbacks nothing happens, and nothing breaks.
        model->onPreviewChanged = nullptr;
        model->onPlayJoint = nullptr;
        pressJointButton(*model);
    }
}

} // namespace
} // namespace zorv::ui
