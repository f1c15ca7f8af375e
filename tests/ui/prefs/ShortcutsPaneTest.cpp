// The Shortcuts pane: what each row shows, what its buttons do to the store
// and the recorder, the conflict notice and when recording ends.

#include "ui/prefs/PrefsTestSupport.h"

#include "ui/prefs/NoticeLabel.h"
#include "ui/prefs/ShortcutRow.h"
#include "ui/prefs/ShortcutRowState.h"
#include "ui/prefs/ShortcutsPane.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace zorv {
namespace {

namespace Actions = ui::ShortcutsPaneActions;

// Checks the Shortcuts pane at two levels that share one sandbox. The first tests need no widgets:
// they call the pane's actions on the store and the recorder, then read the result as a row state,
// as stored text or as a count of change posts. The widget tests build on the same fixture, add a
// shown pane, and click real buttons; they call settle() before reading labels, since the rows
// refresh through queued events. This Ctrl+S is the default of the save command, and most
// conflicts below are made by giving it to revert.
const Shortcut ctrlS{"s", Shortcut::ctrl};

class ShortcutsPaneTest : public ::testing::Test {
protected:
    ui::ShortcutRowState row(EditorCommand command) const
    {
        // Computed anew from the store and the recorder on each call. A state already held does
        // not change, so tests call row() again after each step.
        return ui::ShortcutRowState::of(command, sandbox.shortcuts, sandbox.recorder);
    }
    std::string storedShortcuts() const { return sandbox.settings.bytesText("shortcuts"); }

    test::PrefsSandbox sandbox;
    // Counts the posts of the store's change notification, so a test can tell a silent action from
    // one that announces a change. It needs the sandbox's notification centre, hence its place
    // after sandbox.
    test::PostCounter posts{sandbox.settings.notifications(), "ZorvShortcutsDidChange"};
};

TEST_F(ShortcutsPaneTest, RowStateFollowsTheStoreAndTheRecorder)
{
    // A command with no default and no entry.
    auto revert = row(EditorCommand::revert);
    // With no default and no entry the row shows a dash, and there is nothing to clear or to
    // reset.
    EXPECT_EQ(revert.title, "Revert to Saved");
    EXPECT_EQ(revert.recordLabel, "\u2014");
    EXPECT_FALSE(revert.custom);
    EXPECT_FALSE(revert.clearable);
    EXPECT_EQ(revert.recordTooltip, "Click to change");
    EXPECT_EQ(revert.resetTooltip, "Back to no shortcut");

    auto save = row(EditorCommand::save);
    EXPECT_EQ(save.recordLabel, "Ctrl+S");
    EXPECT_TRUE(save.clearable);
    EXPECT_FALSE(save.custom);
    EXPECT_EQ(save.resetTooltip, "Back to Ctrl+S");

    // Recording replaces the label with a prompt but leaves the shortcut in the store alone. It
    // belongs to one command, so the row for open is unaffected.
    sandbox.recorder.recording.set(EditorCommand::save);
    save = row(EditorCommand::save);
    EXPECT_TRUE(save.recording);
    EXPECT_EQ(save.recordLabel, "Type a shortcut\u2026");
    EXPECT_EQ(save.recordTooltip, "Press the keys (click again to cancel)");
    EXPECT_FALSE(row(EditorCommand::open).recording);

    // Storing nothing is itself a customisation when the command has a default. The label is the
    // same dash as for revert above, but custom is true, so the row can offer the way back to
    // Ctrl+S.
    sandbox.shortcuts.store(std::nullopt, EditorCommand::save);
    sandbox.recorder.recording.set(std::nullopt);
    save = row(EditorCommand::save);
    EXPECT_EQ(save.recordLabel, "\u2014");
    EXPECT_TRUE(save.custom);
    EXPECT_FALSE(save.clearable);
}

TEST_F(ShortcutsPaneTest, RecordButtonMovesOrEndsRecordingWithoutChangingShortcuts)
{
    // A leftover notice, to show that starting a recording clears it.
    sandbox.recorder.notice.set("old news");
    Actions::record(EditorCommand::save, sandbox.recorder);
    EXPECT_EQ(sandbox.recorder.recording.peek(), std::optional<EditorCommand>(EditorCommand::save));
    EXPECT_EQ(sandbox.recorder.notice.peek(), std::nullopt);

    // A different command takes over the recording directly; the same command a second time, as
    // below, ends it.
    Actions::record(EditorCommand::open, sandbox.recorder);
    EXPECT_EQ(sandbox.recorder.recording.peek(), std::optional<EditorCommand>(EditorCommand::open));

    Actions::record(EditorCommand::open, sandbox.recorder);
    EXPECT_EQ(sandbox.recorder.recording.peek(), std::nullopt);
    EXPECT_TRUE(sandbox.shortcuts.overrides().empty());
    // Starting, moving and cancelling a recording must not announce a change of shortcuts.
    EXPECT_TRUE(posts.objects.empty());
}

TEST_F(ShortcutsPaneTest, ClearEndsRecordingRemovesTheShortcutAndKeepsTheNotice)
{
    // The recording is for open while save is cleared: clearing ends a recording whichever command
    // it belongs to.
    sandbox.recorder.recording.set(EditorCommand::open);
    sandbox.recorder.notice.set("kept");
    Actions::clear(EditorCommand::save, sandbox.shortcuts, sandbox.recorder);
    EXPECT_EQ(sandbox.recorder.recording.peek(), std::nullopt);
    EXPECT_EQ(sandbox.shortcuts.shortcut(EditorCommand::save), std::nullopt);
    EXPECT_EQ(sandbox.recorder.notice.peek(), std::optional<std::string>("kept"));
    // A removed default is written as an entry without a key. Leaving the entry out would mean the
    // default applies, as the "{}" in the reset tests shows.
    EXPECT_EQ(storedShortcuts(), R"({"save":{"modifiers":0}})");
    EXPECT_EQ(posts.objects.size(), 1u);
}

TEST_F(ShortcutsPaneTest, ResetTakesTheDefaultBackFromWhoeverHoldsItAndSaysSo)
{
    // Frees Ctrl+S first, so that revert can capture it and become the holder that the reset has
    // to take it from.
    Actions::clear(EditorCommand::save, sandbox.shortcuts, sandbox.recorder);
    sandbox.recorder.recording.set(EditorCommand::revert);
    sandbox.recorder.capture(ctrlS);
    ASSERT_EQ(sandbox.shortcuts.shortcut(EditorCommand::revert), std::optional(ctrlS));

    // Set to show the difference from clear: a reset leaves a running recording as it is.
    sandbox.recorder.recording.set(EditorCommand::open);
    Actions::reset(EditorCommand::save, sandbox.shortcuts, sandbox.recorder);
    EXPECT_EQ(sandbox.shortcuts.shortcut(EditorCommand::save), std::optional(ctrlS));
    EXPECT_FALSE(sandbox.shortcuts.isCustom(EditorCommand::save));
    EXPECT_EQ(sandbox.shortcuts.shortcut(EditorCommand::revert), std::nullopt);
    EXPECT_EQ(sandbox.recorder.notice.peek(),
              std::optional<std::string>("Ctrl+S was used by \u201CRevert to Saved\u201D, which now has no shortcut."));
    // Recording goes on; the store was saved.
    EXPECT_EQ(sandbox.recorder.recording.peek(), std::optional<EditorCommand>(EditorCommand::open));
    // Both entries disappear: save is back on its default, and revert, which has none, is back to
    // having no shortcut.
    EXPECT_EQ(storedShortcuts(), "{}");
}

TEST_F(ShortcutsPaneTest, ResetOfACommandWithoutDefaultRemovesItsShortcut)
{
    sandbox.recorder.notice.set("old");
    sandbox.shortcuts.store(Shortcut{"r", Shortcut::ctrl | Shortcut::shift}, EditorCommand::revert);
    // Going back to the default here means no shortcut at all. No other command loses one, so the
    // old notice is removed and no new one is set.
    Actions::reset(EditorCommand::revert, sandbox.shortcuts, sandbox.recorder);
    EXPECT_EQ(sandbox.shortcuts.shortcut(EditorCommand::revert), std::nullopt);
    EXPECT_FALSE(sandbox.shortcuts.isCustom(EditorCommand::revert));
    EXPECT_EQ(sandbox.recorder.notice.peek(), std::nullopt);
    EXPECT_EQ(storedShortcuts(), "{}");
}

TEST_F(ShortcutsPaneTest, RestoreDefaultsEndsEverything)
{
    // Each of the three things that must be undone is set up first: a custom entry, a running
    // recording and a notice.
    sandbox.shortcuts.store(std::nullopt, EditorCommand::undo);
    sandbox.recorder.recording.set(EditorCommand::open);
    sandbox.recorder.notice.set("old");
    Actions::restoreDefaults(sandbox.shortcuts, sandbox.recorder);
    EXPECT_EQ(sandbox.recorder.recording.peek(), std::nullopt);
    EXPECT_EQ(sandbox.recorder.notice.peek(), std::nullopt);
    for (const EditorCommand command : EditorCommand::allCases())
        EXPECT_FALSE(sandbox.shortcuts.isCustom(command)) << command.rawValue();
    EXPECT_EQ(storedShortcuts(), "{}");
}

// --- The widgets ---------------------------------------------------------

class ShortcutsPaneWidgetTest : public ShortcutsPaneTest {
protected:
    // The pane must be shown and laid out before a test clicks it or reads geometry, and
    // isVisible() is false for every child of a hidden pane.
    void SetUp() override
    {
        pane.resize(560, 560);
        pane.show();
        test::settle();
    }
    ui::ShortcutsPane pane{sandbox.shortcuts, sandbox.recorder};
};

TEST_F(ShortcutsPaneWidgetTest, ListsEveryCommandGroupByGroupInDeclarationOrder)
{
    std::vector<QWidget*> order;
    QStringList headers;
    QWidget* content = pane.list().widget();
    // Layout items that hold no widget, such as spacers, give a null pointer; both casts then
    // yield null and the item is skipped.
    for (int i = 0; i < content->layout()->count(); ++i) {
        QWidget* widget = content->layout()->itemAt(i)->widget();
        if (auto* row = dynamic_cast<ui::ShortcutRow*>(widget))
            order.push_back(row);
        else if (auto* header = qobject_cast<QLabel*>(widget))
            headers << header->text();
    }
    EXPECT_EQ(headers, (QStringList{"File", "Edit", "Transport", "Audio", "View", "Loop", "Spectral"}));
    // Must stop the test on a mismatch, since the loop below uses each command's index to look
    // into this vector.
    ASSERT_EQ(order.size(), EditorCommand::count);
    for (const EditorCommand command : EditorCommand::allCases())
        EXPECT_EQ(order[command.index()], &pane.row(command)) << command.rawValue();
}

TEST_F(ShortcutsPaneWidgetTest, ARowWithoutShortcutHidesItsClearAndResetButtons)
{
    ui::ShortcutRow& revert = pane.row(EditorCommand::revert);
    EXPECT_EQ(revert.recordButton().text(), "\u2014");
    EXPECT_FALSE(revert.resetButton().isVisible());
    EXPECT_FALSE(revert.clearButton().isVisible());
    EXPECT_FALSE(revert.clearButton().isEnabled());
    // The hidden clear button keeps its place: record buttons stay aligned.
    const ui::ShortcutRow& save = pane.row(EditorCommand::save);
    // Each geometry is relative to its own row, so equal right edges mean aligned columns only
    // because the rows start at the same place.
    EXPECT_EQ(revert.recordButton().geometry().right(), save.recordButton().geometry().right());
    EXPECT_GE(save.recordButton().width(), 110);
}

TEST_F(ShortcutsPaneWidgetTest, RecordingThroughTheButtonsAndACapturedKey)
{
    ui::ShortcutRow& revert = pane.row(EditorCommand::revert);
    QTest::mouseClick(&revert.recordButton(), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(revert.recordButton().text(), "Type a shortcut\u2026");
    EXPECT_EQ(revert.recordButton().toolTip(), "Press the keys (click again to cancel)");

    // The key router hands the press to the recorder.
    sandbox.recorder.capture(ctrlS);
    // One capture changes two rows: revert gains Ctrl+S and save loses it. The labels of both, and
    // the notice, are right only after the queued refresh.
    test::settle();
    EXPECT_EQ(revert.recordButton().text(), "Ctrl+S");
    EXPECT_TRUE(revert.resetButton().isVisible());
    EXPECT_EQ(revert.resetButton().toolTip(), "Back to no shortcut");
    const ui::ShortcutRow& save = pane.row(EditorCommand::save);
    EXPECT_EQ(save.recordButton().text(), "\u2014");
    // Save now differs from its default by having nothing, so its reset button appears although
    // there is no shortcut to show.
    EXPECT_TRUE(save.resetButton().isVisible());
    EXPECT_EQ(save.resetButton().toolTip(), "Back to Ctrl+S");
    EXPECT_TRUE(pane.noticeLabel().isVisible());
    EXPECT_EQ(pane.noticeLabel().notice(),
              "Ctrl+S was used by \u201CSave\u201D, which now has no shortcut.");

    QTest::mouseClick(&pane.restoreDefaultsButton(), Qt::LeftButton);
    test::settle();
    EXPECT_FALSE(pane.noticeLabel().isVisible());
    EXPECT_EQ(save.recordButton().text(), "Ctrl+S");
    EXPECT_FALSE(revert.resetButton().isVisible());
}

TEST_F(ShortcutsPaneWidgetTest, ClickingTheClearAndResetButtonsChangesTheStore)
{
    ui::ShortcutRow& save = pane.row(EditorCommand::save);
    QTest::mouseClick(&save.clearButton(), Qt::LeftButton);
    // The reset button is hidden while save has its default; the refresh must show it before it
    // can be clicked.
    test::settle();
    EXPECT_EQ(sandbox.shortcuts.shortcut(EditorCommand::save), std::nullopt);
    EXPECT_EQ(save.recordButton().text(), "\u2014");
    QTest::mouseClick(&save.resetButton(), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(sandbox.shortcuts.shortcut(EditorCommand::save), std::optional(ctrlS));
    EXPECT_FALSE(save.resetButton().isVisible());
}

TEST_F(ShortcutsPaneWidgetTest, LeavingTheScreenEndsRecording)
{
    QTest::mouseClick(&pane.row(EditorCommand::open).recordButton(), Qt::LeftButton);
    ASSERT_TRUE(sandbox.recorder.recording.peek());
    pane.hide();
    // Read without settle(): hiding the pane has to end the recording at once, or a key pressed
    // next could still be captured.
    EXPECT_EQ(sandbox.recorder.recording.peek(), std::nullopt);
}

TEST(NoticeLabel, CutsTextToTwoLinesWithAnEllipsis)
{
    const QFont font = QApplication::font();
    const QFontMetricsF metrics(font);
    // Just wide enough for the first words plus 2 pixels of slack for rounding, so the first line
    // must break after "by" whatever font is in use.
    const double width = metrics.horizontalAdvance(QStringLiteral("Ctrl+S was used by")) + 2;
    const QString text = QStringLiteral("Ctrl+S was used by \u201CSave\u201D, which now has no shortcut.");

    const QString shown = ui::elidedToLines(text, font, width, 2);
    const QStringList lines = shown.split('\n');
    // Guards the two indexed reads below.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "Ctrl+S was used by");
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    // The ellipsis counts towards the width, so text has to be cut far enough to make room for it.
    EXPECT_LE(metrics.horizontalAdvance(lines[1]), width);

    // Text that fits is left alone; wide enough, it is one line.
    EXPECT_EQ(ui::elidedToLines(text, font, 10000, 2), text);
    // Room for "a" but not for "a b": the text breaks at the space, and since both words fit in
    // two lines no ellipsis is added.
    EXPECT_EQ(ui::elidedToLines(QStringLiteral("a b"), font, metrics.horizontalAdvance("a") + 1, 2), "a\nb");
    EXPECT_EQ(ui::elidedToLines(QString(), font, 100, 2), QString());
}

} // namespace
} // namespace zorv
