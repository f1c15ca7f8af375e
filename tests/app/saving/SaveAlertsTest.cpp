/*
 * Runs the save questions and the write error alert with no one at the screen. answeringAlerts
 * makes a runner that notes each alert in `asked` and clicks the button with the given label; an
 * empty label leaves the alert unanswered, which has to count as Cancel. The tests then hold the
 * noted texts and buttons against what the call returned, applied or handed to its callback, so a
 * right answer after a wrong question still fails.
 */
#include "app/saving/SaveAlerts.h"

#include "support/AlertAnswers.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QWidget>

#include <stdexcept>

namespace zorv {
namespace {

using test::AskedAlert;
using test::answeringAlerts;

TEST(SaveAlerts, TheEqualiserQuestionAsksOnlyWhenTheEqIsHeardButNotApplied)
{
    struct Case {
        const char* name;
        bool pending;
        bool hasWindow;
        bool selection;
        QString click;
        bool goesOn;
        bool applied;
        int shown;
    };
    // The two rows that expect no question still name Cancel as the click: a question shown by
    // mistake would then be cancelled, and goesOn would come out false instead of the expected
    // true.
    const Case cases[] = {
        {"nothing pending", false, true, false, "Cancel", true, false, 0},
        {"no window", true, false, false, "Cancel", true, false, 0},
        {"apply", true, true, false, "Apply EQ and Save", true, true, 1},
        {"apply to the selection", true, true, true, "Apply EQ to Selection and Save", true, true, 1},
        {"without", true, true, false, "Save Without EQ", true, false, 1},
        {"cancel", true, true, true, "Cancel", false, false, 1},
        {"closed without an answer", true, true, false, "", false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        std::vector<AskedAlert> asked;
        bool applied = false;
        const bool goesOn = SaveAlerts::confirmEqBeforeSaving({c.pending, c.hasWindow ? &window : nullptr, c.selection,
            [&] { applied = true; }, answeringAlerts(c.click, asked)});
        EXPECT_EQ(goesOn, c.goesOn);
        EXPECT_EQ(applied, c.applied);
        ASSERT_EQ(int(asked.size()), c.shown);
        if (!asked.empty()) {
            EXPECT_EQ(asked[0].text, "The EQ is not applied");
            EXPECT_EQ(asked[0].detail,
                c.selection ? "What you hear through the EQ is not in the audio yet. Apply it to the selection before saving?"
                            : "What you hear through the EQ is not in the audio yet. Apply it before saving?");
            // The platform style orders the buttons by their roles.
            QStringList buttons(asked[0].buttons.begin(), asked[0].buttons.end());
            // Sorted as text, the labels come out as "Apply EQ ...", "Cancel", "Save Without EQ"
            // in both wordings, so one expected list fits whatever order the style chose.
            buttons.sort();
            EXPECT_EQ(buttons, (QStringList{c.selection ? "Apply EQ to Selection and Save" : "Apply EQ and Save",
                                   "Cancel", "Save Without EQ"}));
        }
    }
}

TEST(SaveAlerts, TheUnsavedChangesQuestionHasThreeAnswers)
{
    struct Case {
        QString click;
        SaveAlerts::UnsavedChangesAnswer expected;
    };
    using Answer = SaveAlerts::UnsavedChangesAnswer;
    for (const Case& c : {Case{"Save", Answer::save}, Case{"Don't Save", Answer::discard}, Case{"Cancel", Answer::cancel},
             Case{"", Answer::cancel}}) {
        SCOPED_TRACE(c.click.toStdString());
        QWidget window;
        std::vector<AskedAlert> asked;
        // A list rather than a single value: a callback that runs twice, or not at all, fails
        // against the one-element list expected below.
        std::vector<SaveAlerts::UnsavedChangesAnswer> answers;
        // A sheet: answered as it ends, closed without a button where none is clicked.
        const auto answering = [&](QDialog& question) {
            // The runner's result is dropped here; the answer has to come from the question
            // itself, by its clicked button or its ending.
            answeringAlerts(c.click, asked)(question);
            if (c.click.isEmpty())
                question.reject();
        };
        SaveAlerts::askAboutUnsavedChanges(&window, "Drums.wav", answering,
            [&](SaveAlerts::UnsavedChangesAnswer answer) { answers.push_back(answer); });
        EXPECT_EQ(answers, std::vector{c.expected});
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, "Do you want to save the changes made to the document “Drums.wav”?");
    }
}

TEST(SaveAlerts, AFailedWriteIsShownOnceWithItsOwnMessage)
{
    QWidget window;
    // One list serves all three calls below, so its final count of 1 shows that neither the
    // successful write nor the failure without a window added an alert.
    std::vector<AskedAlert> asked;
    EXPECT_FALSE(SaveAlerts::writeReportingErrors(
        &window, [] { throw std::runtime_error("cannot write /x/Take.wav: No space left on device"); },
        answeringAlerts("OK", asked)));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "cannot write /x/Take.wav: No space left on device");

    EXPECT_TRUE(SaveAlerts::writeReportingErrors(&window, [] {}, answeringAlerts("OK", asked)));
    // Without a window the failure is answered but not shown.
    EXPECT_FALSE(
        SaveAlerts::writeReportingErrors(nullptr, [] { throw std::runtime_error("x"); }, answeringAlerts("OK", asked)));
    EXPECT_EQ(asked.size(), 1u);
}

} // namespace
} // namespace zorv
