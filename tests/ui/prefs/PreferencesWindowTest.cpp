// The preferences window: its four tabs, the size and title each pane gives
// it, keeping its pane between openings, and ending recording on close.

#include "ui/prefs/PrefsTestSupport.h"

#include "ui/prefs/AudioPane.h"
#include "ui/prefs/GeneralPane.h"
#include "ui/prefs/PreferencesWindowController.h"
#include "ui/prefs/ShortcutRow.h"
#include "ui/prefs/ShortcutsPane.h"
#include "ui/prefs/ThemePane.h"

#include "support/TestScreens.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolBar>

namespace zorv {
namespace {

class PreferencesWindowTest : public ::testing::Test {
protected:
    void TearDown() override { window.close(); }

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
    EXPECT_LE((window.frameGeometry().center() - screenCentre).manhattanLength(), 2);
}

TEST_F(PreferencesWindowTest, EachPaneSizesAndTitlesTheWindow)
{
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
        EXPECT_EQ(window.size(), QSize(c.frame.width(), c.frame.height() + barHeight));
        // The user cannot resize it.
        EXPECT_EQ(window.minimumSize(), window.maximumSize());
        for (const PreferencesTab other : PreferencesTab::allCases())
            EXPECT_EQ(window.frame(other).isVisible(), other == c.tab);
    }
}

// On an 800 × 500 screen (a 1600 × 1000 display at scale 2) the window is
// kept on the screen when it opens and when a pane makes it taller; a pane
// taller than the screen leaves the title bar at the screen's top.
TEST_F(PreferencesWindowTest, TheWindowStaysOnItsScreen)
{
    const QRect small = test::smallScreen;
    window.present();
    test::settle();
    ASSERT_NE(window.frameGeometry(), window.geometry()) << "the platform gives no frame to test with";
    window.move(small.right() - 300, small.bottom() - 200);
    window.close();
    window.present();
    test::settle();
    EXPECT_TRUE(small.contains(window.frameGeometry()));

    // From the short Audio pane at the screen's bottom to the taller General pane.
    window.select(PreferencesTab::audio);
    test::settle();
    window.move(small.x() + 100, small.bottom() + 1 - window.frameGeometry().height());
    window.select(PreferencesTab::general);
    test::settle();
    EXPECT_TRUE(small.contains(window.frameGeometry()));

    window.select(PreferencesTab::shortcuts);
    test::settle();
    ASSERT_GT(window.frameGeometry().height(), small.height());
    EXPECT_EQ(window.frameGeometry().top(), small.top());
    EXPECT_TRUE(small.contains(window.frameGeometry().topLeft()));
}

TEST_F(PreferencesWindowTest, TheTabBarSelectsPanes)
{
    window.present();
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
    ASSERT_TRUE(sandbox.recorder.recording.peek());
    window.close();
    EXPECT_EQ(sandbox.recorder.recording.peek(), std::nullopt);

    window.present();
    QTest::mouseClick(&shortcuts.row(EditorCommand::undo).recordButton(), Qt::LeftButton);
    ASSERT_TRUE(sandbox.recorder.recording.peek());
    window.select(PreferencesTab::theme);
    EXPECT_EQ(sandbox.recorder.recording.peek(), std::nullopt);
    EXPECT_TRUE(sandbox.shortcuts.overrides().empty());
}

TEST_F(PreferencesWindowTest, TheAudioPaneReadsTheDevicesWhenItIsShown)
{
    window.present();
    const int before = sandbox.sound.sinkQueries;
    window.select(PreferencesTab::audio);
    EXPECT_EQ(sandbox.sound.sinkQueries, before + 1);
}

} // namespace
} // namespace zorv
