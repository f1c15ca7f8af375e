#include "app/saving/SaveAlerts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QWidget>

#include <stdexcept>

namespace zorv {
namespace {

// What an alert showed, and a runner that clicks the button with a given
// text (none: closes the alert without a click).
struct AlertRecord {
    int shown = 0;
    QString text, informative;
    QStringList buttons;
};

DialogRunner clicking(AlertRecord& record, QString button)
{
    return [&record, button](QDialog& dialog) {
        auto& box = static_cast<QMessageBox&>(dialog);
        ++record.shown;
        record.text = box.text();
        record.informative = box.informativeText();
        for (QAbstractButton* b : box.buttons()) {
            record.buttons << b->text();
            if (b->text() == button)
                b->click();
        }
        return 0;
    };
}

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
        AlertRecord record;
        bool applied = false;
        const bool goesOn = SaveAlerts::confirmEqBeforeSaving(
            {c.pending, c.hasWindow ? &window : nullptr, c.selection, [&] { applied = true; }, clicking(record, c.click)});
        EXPECT_EQ(goesOn, c.goesOn);
        EXPECT_EQ(applied, c.applied);
        EXPECT_EQ(record.shown, c.shown);
        if (record.shown) {
            EXPECT_EQ(record.text, "The EQ is not applied");
            EXPECT_EQ(record.informative,
                c.selection ? "What you hear through the EQ is not in the audio yet. Apply it to the selection before saving?"
                            : "What you hear through the EQ is not in the audio yet. Apply it before saving?");
            // The platform style orders the buttons by their roles.
            QStringList buttons = record.buttons;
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
        AlertRecord record;
        EXPECT_EQ(SaveAlerts::askAboutUnsavedChanges(&window, "Drums.wav", clicking(record, c.click)), c.expected);
        EXPECT_EQ(record.text, "Do you want to save the changes made to the document “Drums.wav”?");
    }
}

TEST(SaveAlerts, AFailedWriteIsShownOnceWithItsOwnMessage)
{
    QWidget window;
    AlertRecord record;
    EXPECT_FALSE(SaveAlerts::writeReportingErrors(
        &window, [] { throw std::runtime_error("cannot write /x/Take.wav: No space left on device"); },
        clicking(record, "OK")));
    EXPECT_EQ(record.shown, 1);
    EXPECT_EQ(record.text, "cannot write /x/Take.wav: No space left on device");

    EXPECT_TRUE(SaveAlerts::writeReportingErrors(&window, [] {}, clicking(record, "OK")));
    // Without a window the failure is answered but not shown.
    EXPECT_FALSE(SaveAlerts::writeReportingErrors(nullptr, [] { throw std::runtime_error("x"); }, clicking(record, "OK")));
    EXPECT_EQ(record.shown, 1);
}

} // namespace
} // namespace zorv
