// The preferences window: its four tabs, the size and title each pane gives
// it, keeping its pane between openings, and ending recording on close.

#include "ui/prefs/PrefsTestSupport.h"

#include "ui/prefs/AudioPane.h"
#include "ui/prefs/GeneralPane.h"
#include "ui/prefs/NoticeLabel.h"
#include "ui/prefs/PreferencesWindowController.h"
#include "ui/prefs/ShortcutRow.h"
#include "ui/prefs/ShortcutsPane.h"
#include "ui/prefs/ThemePane.h"

#include "support/MainLoop.h"
#include "support/TestScreens.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QToolBar>

#include <string>
#include <vector>

namespace zorv {
namespace {

// Drives the real window controller on sandboxed models and judges it from outside, by title,
// geometry, visibility and recorder state. The usual path is present(), then select() or a click,
// then settle() so that queued refreshes run before sizes are read; a few tests skip settle()
// because they expect the effect to be immediate. Geometry comes at three levels: the pane, the
// frame around it, and the window, which adds the tab bar and the platform's title bar. The
// short-screen tests first move the window onto test::smallScreen, since placement depends on
// where the window already is. The sandbox is shared with the window, so a test can set a notice
// or read the recorder directly.
class PreferencesWindowTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, and before the members are destroyed, so the window closes
    // while the models behind it still exist.
    void TearDown() override { window.close(); }

    // Keep this declared before window: members are built in declaration order, and the window's
    // initializer calls sandbox.models().
    test::PrefsSandbox sandbox;
    ui::PreferencesWindowController window{sandbox.models()};
};

TEST_F(PreferencesWindowTest, OpensOnTheGeneralPaneCentredOnTheScreen)
{
    window.present();
    test::settle();
    EXPECT_EQ(window.selected(), PreferencesTab::general);
    EXPECT_EQ(window.windowTitle(), "General");
    EXPECT_EQ(window.frame(PreferencesTab::general).size(), QSize(560, 330));
    EXPECT_TRUE(window.frame(PreferencesTab::general).isVisible());
    EXPECT_NE(dynamic_cast<ui::GeneralPane*>(&window.pane(PreferencesTab::general)), nullptr);
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The centres are whole pixels, so halving can be off by one on each axis; the summed distance
    // may therefore reach 2.
    EXPECT_LE((window.frameGeometry().center() - screenCentre).manhattanLength(), 2);
}

TEST_F(PreferencesWindowTest, EachPaneSizesAndTitlesTheWindow)
{
    // The frame is the area below the tab bar and the pane is what sits in it. General and Audio
    // fill their frames, while Shortcuts and Theme are 40 pixels smaller both ways, for example
    // 560 + 40 = 600.
    const struct {
        PreferencesTab tab;
        const char* title;
        QSize frame;
        QSize pane;
    } cases[] = {
        {PreferencesTab::general, "General", {560, 330}, {560, 330}},
        {PreferencesTab::audio, "Audio", {560, 260}, {560, 260}},
        {PreferencesTab::shortcuts, "Shortcuts", {600, 600}, {560, 560}},
        {PreferencesTab::theme, "Theme", {560, 480}, {520, 440}},
    };
    window.present();
    const int barHeight = window.tabBar().sizeHint().height();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        window.select(c.tab);
        test::settle();
        EXPECT_EQ(window.windowTitle(), c.title);
        EXPECT_EQ(window.tabAction(c.tab).text(), c.title);
        EXPECT_TRUE(window.tabAction(c.tab).isChecked());
        EXPECT_EQ(window.frame(c.tab).size(), c.frame);
        EXPECT_EQ(window.pane(c.tab).size(), c.pane);
        // The tab bar is added to the height only: the Audio window is 560 wide and 260 plus the
        // bar's height tall.
        EXPECT_EQ(window.size(), QSize(c.frame.width(), c.frame.height() + barHeight));
        // The user cannot resize it.
        EXPECT_EQ(window.minimumSize(), window.maximumSize());
        // Goes over the hidden tabs as well, so a frame left visible by an earlier pass of the
        // loop is caught.
        for (const PreferencesTab other : PreferencesTab::allCases())
            EXPECT_EQ(window.frame(other).isVisible(), other == c.tab);
    }
}

// On an 800 × 500 screen (a 1600 × 1000 display at scale 2) the window is
// kept on the screen when it opens and when a pane makes it taller.
TEST_F(PreferencesWindowTest, TheWindowStaysOnItsScreen)
{
    const QRect small = test::smallScreen;
    window.present();
    test::settle();
    // Without a title bar and borders the two rectangles are equal, and the containment checks
    // below would say nothing about the decoration. The test stops here in that case.
    ASSERT_NE(window.frameGeometry(), window.geometry()) << "the platform gives no frame to test with";
    // Leaves about 300 pixels to the right and 200 below for a window of 560 x 330 and more, so it
    // hangs over both edges. Opening it again has to bring it back.
    window.move(small.right() - 300, small.bottom() - 200);
    window.close();
    window.present();
    test::settle();
    EXPECT_TRUE(small.contains(window.frameGeometry()));

    // From the short Audio pane at the screen's bottom to the taller General pane.
    window.select(PreferencesTab::audio);
    test::settle();
    // QRect::bottom() is the last row inside, hence the + 1: the window's last row lands on the
    // screen's last row. General is 330 high against Audio's 260, so without a correction the
    // switch would push 70 pixels below the edge.
    window.move(small.x() + 100, small.bottom() + 1 - window.frameGeometry().height());
    window.select(PreferencesTab::general);
    test::settle();
    EXPECT_TRUE(small.contains(window.frameGeometry()));
}

QRect onScreen(const QWidget& widget)
{
    // A child's own geometry is relative to its parent, so the origin is mapped to global
    // coordinates before it can be compared with a screen.
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

// Gives failure messages a readable rectangle: QRect(40, 40, 560, 330) becomes "560 x 330 at (40,
// 40)".
std::string describe(const QRect& r)
{
    return std::to_string(r.width()) + " x " + std::to_string(r.height()) + " at (" + std::to_string(r.x()) + ", "
        + std::to_string(r.y()) + ")";
}

// On the short screen the Shortcuts and Theme panes give up rows of their
// lists, so that the whole window with the controls below the list is on
// the screen; the panes that fit keep their frames.
TEST_F(PreferencesWindowTest, OnAShortScreenTheListsGiveUpRowsAndTheWindowFits)
{
    const QRect small = test::smallScreen;
    // Set before the pane is shown because the notice label is in the Shortcuts pane's bottom line
    // below and is expected to be visible.
    sandbox.recorder.notice.set("\u2318S was used by \u201CSave\u201D, which now has no shortcut.");
    window.present();
    test::settle();
    ASSERT_NE(window.frameGeometry(), window.geometry()) << "the platform gives no frame to test with";
    window.move(small.x() + 40, small.y() + 40);
    test::settle();
    auto& shortcuts = dynamic_cast<ui::ShortcutsPane&>(window.pane(PreferencesTab::shortcuts));
    auto& theme = dynamic_cast<ui::ThemePane&>(window.pane(PreferencesTab::theme));
    const int rowHeight = shortcuts.row(EditorCommand::undo).height();
    // The cases run in this order on one window, so each starts from the size and place the
    // previous pane left. A case with fits set must get its full frame height; the others must get
    // less, with every bottomLine widget still on the screen.
    const struct {
        PreferencesTab tab;
        QSize frame;
        bool fits;
        std::vector<const QWidget*> bottomLine;
    } cases[] = {
        {PreferencesTab::general, {560, 330}, true, {}},
        {PreferencesTab::audio, {560, 260}, true, {}},
        {PreferencesTab::shortcuts, {600, 600}, false,
         {&shortcuts.restoreDefaultsButton(), &shortcuts.noticeLabel()}},
        {PreferencesTab::theme, {560, 480}, false, {&theme.showFolderButton(), &theme.saveButton()}},
    };
    for (const auto& c : cases) {
        // Built before select(), so the title is that of the pane being left and the raw value
        // names the one being entered.
        SCOPED_TRACE(window.windowTitle().toStdString() + " to " + std::string(c.tab.rawValue()));
        window.select(c.tab);
        test::settle();
        EXPECT_TRUE(small.contains(window.frameGeometry()))
            << describe(window.frameGeometry()) << " on " << describe(small);
        // Only the height may give way; the width is the same whether or not the pane fits.
        const QSize frame = window.frame(c.tab).size();
        EXPECT_EQ(frame.width(), c.frame.width());
        if (c.fits)
            EXPECT_EQ(frame.height(), c.frame.height());
        else
            EXPECT_LT(frame.height(), c.frame.height());
        for (const QWidget* widget : c.bottomLine) {
            EXPECT_TRUE(widget->isVisible());
            EXPECT_TRUE(small.contains(onScreen(*widget))) << describe(onScreen(*widget));
        }
    }
    // Both lists still show more than their fewest rows here.
    EXPECT_GE(shortcuts.list().viewport()->height(), 3 * rowHeight);
    // The viewport leaves out the list's border, so this counts the room that rows really get.
    EXPECT_GE(theme.list().viewport()->height(), 3 * theme.list().sizeHintForRow(0));
}

// A list that can spare less than the screen asks for keeps what it needs:
// the window then reaches below the screen, its title bar at the top.
TEST_F(PreferencesWindowTest, AListThatCannotSpareEnoughKeepsItsHeight)
{
    const QRect small = test::smallScreen;
    auto& shortcuts = dynamic_cast<ui::ShortcutsPane&>(window.pane(PreferencesTab::shortcuts));
    // Takes away most of the list's slack: with 450 pixels fixed for it, the remaining controls
    // and the bars do not fit in a screen 500 high.
    shortcuts.list().setMinimumHeight(450);
    window.present();
    test::settle();
    window.move(small.x() + 40, small.y() + 40);
    window.select(PreferencesTab::shortcuts);
    test::settle();
    // The list shrinks exactly to its minimum, and the frame is below its usual 600, so what could
    // be given up was given up.
    EXPECT_EQ(shortcuts.list().height(), 450);
    EXPECT_LT(window.frame(PreferencesTab::shortcuts).height(), 600);
    // When the window cannot fit, the top edge wins over the bottom one, which keeps the title bar
    // within reach.
    EXPECT_EQ(window.frameGeometry().top(), small.top());
    EXPECT_TRUE(small.contains(window.frameGeometry().topLeft()));
}

// However short a pane is made, its list keeps three rows in view.
TEST_F(PreferencesWindowTest, TheListsKeepThreeRows)
{
    auto& shortcuts = dynamic_cast<ui::ShortcutsPane&>(window.pane(PreferencesTab::shortcuts));
    auto& theme = dynamic_cast<ui::ThemePane&>(window.pane(PreferencesTab::theme));
    const struct {
        const char* pane;
        QWidget* widget;
        QAbstractScrollArea* list;
        int rowHeight;
    } cases[] = {
        {"Shortcuts", &shortcuts, &shortcuts.list(), shortcuts.row(EditorCommand::undo).sizeHint().height()},
        {"Theme", &theme, &theme.list(), theme.list().sizeHintForRow(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pane);
        ASSERT_GT(c.rowHeight, 0);
        c.widget->resize(c.widget->width(), 40);
        // The window is never presented here, and Qt holds back resize events for hidden widgets.
        // Activating the layout by hand places the list at once.
        c.widget->layout()->activate();
        // The border is taken off both the top and the bottom, leaving the height available to
        // rows.
        EXPECT_GE(c.list->height() - 2 * c.list->frameWidth(), 3 * c.rowHeight);
    }
}

// Opened while another window is active on the short screen, the window is
// centred on that screen, not on the primary one.
TEST_F(PreferencesWindowTest, OpensCentredOnTheScreenOfTheActiveWindow)
{
    QWidget other;
    // Covers 500 to 700 across and 300 to 400 down, wholly inside the 800 x 500 screen but away
    // from its centre, so centring on this window instead of its screen would fail.
    other.setGeometry(test::smallScreen.x() + 500, test::smallScreen.y() + 300, 200, 100);
    other.show();
    QApplication::setActiveWindow(&other);
    // Activation is asynchronous; presenting earlier could find no active window and choose
    // another screen.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, test::mustHappenWithinMs));
    window.present();
    test::settle();
    const QPoint centre = test::smallScreen.center();
    EXPECT_LE((window.frameGeometry().center() - centre).manhattanLength(), 2)
        << describe(window.frameGeometry()) << " on " << describe(test::smallScreen);
    EXPECT_TRUE(test::smallScreen.contains(window.frameGeometry()));
}

TEST_F(PreferencesWindowTest, TheTabBarSelectsPanes)
{
    window.present();
    // Triggers the tab's action instead of calling select(), and checks without settle(): title
    // and selection must change within the call.
    window.tabAction(PreferencesTab::theme).trigger();
    EXPECT_EQ(window.selected(), PreferencesTab::theme);
    EXPECT_EQ(window.windowTitle(), "Theme");
    EXPECT_FALSE(window.tabAction(PreferencesTab::general).isChecked());
}

TEST_F(PreferencesWindowTest, ClosingHidesTheWindowWhichComesBackOnTheSamePane)
{
    window.present();
    window.select(PreferencesTab::audio);
    window.move(10, 20); // the user moves it; it stays there
    window.close();
    EXPECT_FALSE(window.isVisible());
    window.present();
    EXPECT_TRUE(window.isVisible());
    // The second present() must not centre the window again, as the first one did.
    EXPECT_EQ(window.pos(), QPoint(10, 20));
    EXPECT_EQ(window.selected(), PreferencesTab::audio);
    EXPECT_TRUE(window.frame(PreferencesTab::audio).isVisible());
}

TEST_F(PreferencesWindowTest, ClosingOrLeavingTheShortcutsPaneEndsRecording)
{
    window.present();
    window.select(PreferencesTab::shortcuts);
    auto& shortcuts = dynamic_cast<ui::ShortcutsPane&>(window.pane(PreferencesTab::shortcuts));
    test::settle();

    QTest::mouseClick(&shortcuts.row(EditorCommand::undo).recordButton(), Qt::LeftButton);
    // Recording must really have begun, or the check for its end would pass without proving
    // anything.
    ASSERT_TRUE(sandbox.recorder.recording.peek());
    window.close();
    EXPECT_EQ(sandbox.recorder.recording.peek(), std::nullopt);

    // The window comes back on the Shortcuts pane, so the same button can be clicked without
    // selecting the tab again.
    window.present();
    QTest::mouseClick(&shortcuts.row(EditorCommand::undo).recordButton(), Qt::LeftButton);
    ASSERT_TRUE(sandbox.recorder.recording.peek());
    window.select(PreferencesTab::theme);
    EXPECT_EQ(sandbox.recorder.recording.peek(), std::nullopt);
    // Ending a recording this way cancels it: no shortcut was stored in either round.
    EXPECT_TRUE(sandbox.shortcuts.overrides().empty());
}

TEST_F(PreferencesWindowTest, TheAudioPaneReadsTheDevicesWhenItIsShown)
{
    window.present();
    // Compared as a difference, because queries made before the pane is selected are not the point
    // here. Selecting it must add exactly one.
    const int before = sandbox.sound.sinkQueries;
    window.select(PreferencesTab::audio);
    EXPECT_EQ(sandbox.sound.sinkQueries, before + 1);
}

} // namespace
} // namespace zorv
