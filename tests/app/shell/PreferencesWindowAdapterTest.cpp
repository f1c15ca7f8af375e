// The preferences window as the application opens it: made once through the
// delegate's factory, opened on the asked pane, and recording shortcuts from
// key presses the application's key router hands to the shared recorder.

#include "app/shell/ShellTestSupport.h"
#include "playback/FakeAudioOutputSystem.h"

#include "app/shell/PreferencesWindowAdapter.h"
#include "app/shell/AppDelegate.h"
#include "platform/defaults/UserDefaults.h"
#include "playback/AudioDevices.h"
#include "settings/Preferences.h"
#include "settings/PreferencesModel.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutStore.h"
#include "settings/ThemeStore.h"
#include "ui/prefs/PreferencesWindowController.h"
#include "ui/prefs/ShortcutRow.h"
#include "ui/prefs/ShortcutsPane.h"
#include "support/MainLoop.h"
#include "support/TestScreens.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace zorv {
namespace {

class PreferencesWindowAdapterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No drop window from the launch check.
        platform::UserDefaults::standard().set(Preferences::emptyWindowAtLaunchKey, false);
        launch();
    }
    // A delegate of its own, which makes its preferences window on the first request.
    void launch()
    {
        delegate_.reset();
        AppDelegate::Options options;
        options.startAudioDevices = false;
        options.terminate = [] {};
        options.preferencesFactory = [this] {
            ++made_;
            auto window = std::make_unique<PreferencesWindowAdapter>(models());
            adapter_ = window.get();
            return window;
        };
        delegate_ = std::make_unique<AppDelegate>(std::move(options));
        delegate_->finishLaunching({});
    }
    void TearDown() override
    {
        delegate_.reset();
        test::closeAllWindows();
        ShortcutRecorder::shared().recording.set(std::nullopt);
        ShortcutRecorder::shared().notice.set(std::nullopt);
        ShortcutStore::shared().resetAll();
        platform::UserDefaults::standard().remove(Preferences::emptyWindowAtLaunchKey);
    }

    ui::PreferencesModels models()
    {
        return {general_, devices_, ShortcutStore::shared(), ShortcutRecorder::shared(), *themes_, {}};
    }

    ui::PreferencesWindowController& window() const { return adapter_->window(); }

    QTemporaryDir dir_;
    platform::UserDefaults defaults_{std::filesystem::path(dir_.path().toStdString()) / "defaults.json"};
    platform::NotificationCenter notifications_;
    test::FakeAudioOutputSystem sound_;
    AudioDevices devices_{sound_, defaults_};
    PreferencesModel general_{defaults_};
    std::unique_ptr<ThemeStore> themes_
        = ThemeStore::create(defaults_, notifications_, {std::filesystem::path(dir_.path().toStdString()) / "t"}, true);
    std::unique_ptr<AppDelegate> delegate_;
    PreferencesWindowAdapter* adapter_ = nullptr;
    int made_ = 0;
};

TEST_F(PreferencesWindowAdapterTest, OpensOnTheAskedPaneAndKeepsItsWindow)
{
    delegate_->showPreferences(std::nullopt);
    ASSERT_EQ(made_, 1);
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(window().selected(), PreferencesTab::general);

    delegate_->showPreferences(PreferencesTab::shortcuts);
    EXPECT_EQ(made_, 1);
    EXPECT_EQ(window().selected(), PreferencesTab::shortcuts);
    EXPECT_EQ(window().windowTitle(), "Shortcuts");

    window().close();
    delegate_->showPreferences(std::nullopt);
    EXPECT_EQ(made_, 1);
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(window().selected(), PreferencesTab::shortcuts);
}

TEST_F(PreferencesWindowAdapterTest, KeyPressesReachTheRecorderUntilTheWindowCloses)
{
    delegate_->showPreferences(PreferencesTab::shortcuts);
    QApplication::setActiveWindow(&window());
    auto& pane = dynamic_cast<ui::ShortcutsPane&>(window().pane(PreferencesTab::shortcuts));
    QCoreApplication::processEvents();

    QTest::mouseClick(&pane.row(EditorCommand::revert).recordButton(), Qt::LeftButton);
    QTest::keyClick(&pane.row(EditorCommand::revert).recordButton(), Qt::Key_R,
                    Qt::ControlModifier | Qt::ShiftModifier);
    const Shortcut recorded{"r", Shortcut::ctrl | Shortcut::shift};
    EXPECT_EQ(ShortcutStore::shared().shortcut(EditorCommand::revert), std::optional(recorded));
    EXPECT_EQ(ShortcutRecorder::shared().recording.peek(), std::nullopt);

    // Recording again, then closing: the next key is no shortcut for anyone.
    QTest::mouseClick(&pane.row(EditorCommand::stereo).recordButton(), Qt::LeftButton);
    ASSERT_TRUE(ShortcutRecorder::shared().recording.peek());
    window().close();
    EXPECT_EQ(ShortcutRecorder::shared().recording.peek(), std::nullopt);
    QTest::keyClick(&window(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(ShortcutStore::shared().shortcut(EditorCommand::stereo), std::nullopt);
}

// Switching panes from the keyboard, through the application's key router
// as the person's keys go: the next or previous pane, around the ends.
TEST_F(PreferencesWindowAdapterTest, PaneKeysSwitchPanesAroundTheEnds)
{
    delegate_->showPreferences(std::nullopt);
    QApplication::setActiveWindow(&window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window(), test::mustHappenWithinMs));
    const struct {
        const char* keys;
        PreferencesTab from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        PreferencesTab to;
    } cases[] = {
        {"Ctrl+Tab", PreferencesTab::general, Qt::Key_Tab, Qt::ControlModifier, PreferencesTab::audio},
        {"Ctrl+Tab", PreferencesTab::theme, Qt::Key_Tab, Qt::ControlModifier, PreferencesTab::general},
        // X11 sends Shift+Tab as Backtab.
        {"Ctrl+Shift+Tab", PreferencesTab::shortcuts, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier,
         PreferencesTab::audio},
        {"Ctrl+Shift+Tab", PreferencesTab::general, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier,
         PreferencesTab::theme},
        {"Ctrl+PageDown", PreferencesTab::audio, Qt::Key_PageDown, Qt::ControlModifier, PreferencesTab::shortcuts},
        {"Ctrl+PageDown", PreferencesTab::theme, Qt::Key_PageDown, Qt::ControlModifier, PreferencesTab::general},
        {"Ctrl+PageUp", PreferencesTab::theme, Qt::Key_PageUp, Qt::ControlModifier, PreferencesTab::shortcuts},
        {"Ctrl+PageUp", PreferencesTab::general, Qt::Key_PageUp, Qt::ControlModifier, PreferencesTab::theme},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " from " + std::string(c.from.rawValue()));
        window().select(c.from);
        QCoreApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window(), c.key, c.modifiers);
        EXPECT_EQ(window().selected(), c.to);
        EXPECT_EQ(window().windowTitle().toStdString(), c.to.rawValue());
    }
}

// A pane key the person gave one of the window's commands runs the command;
// the other pane keys still switch panes.
TEST_F(PreferencesWindowAdapterTest, APaneKeyGivenToACommandRunsTheCommand)
{
    delegate_->showPreferences(PreferencesTab::audio);
    QApplication::setActiveWindow(&window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window(), test::mustHappenWithinMs));
    ShortcutStore::shared().store(Shortcut{"pageDown", Shortcut::ctrl}, EditorCommand::close);
    ShortcutStore::shared().save();
    QTest::keyClick(&window(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(window().selected(), PreferencesTab::audio);

    delegate_->showPreferences(std::nullopt);
    QApplication::setActiveWindow(&window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window(), test::mustHappenWithinMs));
    QTest::keyClick(&window(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(window().selected(), PreferencesTab::shortcuts);
    EXPECT_TRUE(window().isVisible());
}

// Tab reaches the tabs of the pane bar, and Space presses one.
TEST_F(PreferencesWindowAdapterTest, TabReachesThePaneBarAndSpacePressesATab)
{
    delegate_->showPreferences(PreferencesTab::general);
    QApplication::setActiveWindow(&window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window(), test::mustHappenWithinMs));
    std::vector<QWidget*> tabs;
    for (const PreferencesTab tab : PreferencesTab::allCases())
        tabs.push_back(window().tabBar().widgetForAction(&window().tabAction(tab)));
    // The tabs the focus passes, in order, from where it starts.
    std::vector<QWidget*> reached;
    const auto note = [&] {
        QWidget* focus = QApplication::focusWidget();
        if (std::find(tabs.begin(), tabs.end(), focus) != tabs.end()
            && std::find(reached.begin(), reached.end(), focus) == reached.end())
            reached.push_back(focus);
        return focus;
    };
    for (int i = 0; i < 12 && reached.size() < tabs.size(); ++i) {
        QWidget* focus = note();
        QTest::keyClick(focus ? focus : &window(), Qt::Key_Tab);
    }
    note();
    EXPECT_EQ(reached, tabs);

    QWidget* themeTab = tabs[PreferencesTab(PreferencesTab::theme).index()];
    themeTab->setFocus(Qt::TabFocusReason);
    QTest::keyClick(themeTab, Qt::Key_Space);
    EXPECT_EQ(window().selected(), PreferencesTab::theme);
    EXPECT_TRUE(window().frame(PreferencesTab::theme).isVisible());
}

// While a shortcut is recorded the recorder takes every key first: Ctrl+Tab
// becomes the command's shortcut and the pane stays.
TEST_F(PreferencesWindowAdapterTest, RecordingTakesThePaneKeys)
{
    delegate_->showPreferences(PreferencesTab::shortcuts);
    QApplication::setActiveWindow(&window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window(), test::mustHappenWithinMs));
    auto& pane = dynamic_cast<ui::ShortcutsPane&>(window().pane(PreferencesTab::shortcuts));
    QTest::mouseClick(&pane.row(EditorCommand::revert).recordButton(), Qt::LeftButton);
    ASSERT_EQ(ShortcutRecorder::shared().recording.peek(), std::optional(EditorCommand(EditorCommand::revert)));
    QTest::keyClick(&pane.row(EditorCommand::revert).recordButton(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(window().selected(), PreferencesTab::shortcuts);
    EXPECT_EQ(ShortcutStore::shared().shortcut(EditorCommand::revert),
              std::optional(Shortcut{"tab", Shortcut::ctrl}));
    EXPECT_EQ(ShortcutRecorder::shared().recording.peek(), std::nullopt);

    // Recording done, the same key shows the next pane.
    QTest::keyClick(&pane.row(EditorCommand::revert).recordButton(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(window().selected(), PreferencesTab::theme);
}

// Notes the screen of the preferences window's platform window as the window
// first shows.
class FirstShowScreen final : public QObject {
public:
    FirstShowScreen() { qApp->installEventFilter(this); }
    ~FirstShowScreen() override { qApp->removeEventFilter(this); }
    QScreen* screen = nullptr;
    bool shown = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = dynamic_cast<ui::PreferencesWindowController*>(watched);
        if (window && event->type() == QEvent::Show && !std::exchange(shown, true))
            screen = window->windowHandle() ? window->windowHandle()->screen() : nullptr;
        return false;
    }
};

// With several screens the window first opens centred on the screen of the
// window the person works on, wherever the pointer is and also in the moment
// the desktop has the focus nowhere (a menu closing, a window manager slow to
// answer), its platform window made on that screen before it shows.
TEST_F(PreferencesWindowAdapterTest, OpensOnTheScreenOfTheWindowInFront)
{
    const struct {
        const char* what;
        QRect front;
        QRect pointer;
        bool focusGone;
    } cases[] = {
        {"notebook, pointer on the primary", test::notebookScreen, test::largeScreen, false},
        {"notebook, focus gone, pointer on the primary", test::notebookScreen, test::largeScreen, true},
        {"small, focus gone, pointer on the notebook", test::smallScreen, test::notebookScreen, true},
        {"primary, focus gone, pointer on the small", test::largeScreen, test::smallScreen, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        launch();
        QMainWindow front;
        front.setGeometry(c.front.adjusted(20, 40, -20, -20));
        front.show();
        front.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&front, test::mustHappenWithinMs));
        QCursor::setPos(c.pointer.center());
        if (c.focusGone)
            QApplication::setActiveWindow(nullptr);
        FirstShowScreen first;
        delegate_->showPreferences(std::nullopt);
        QCoreApplication::processEvents();
        ASSERT_TRUE(first.shown);
        ASSERT_NE(first.screen, nullptr);
        EXPECT_EQ(first.screen->geometry(), c.front) << first.screen->name().toStdString();
        const QRect frame = window().frameGeometry();
        EXPECT_TRUE(c.front.contains(frame));
        EXPECT_LE((frame.center() - c.front.center()).manhattanLength(), 2);
        window().close();
    }
}

// Asked for again from a window on another screen, the window comes centred
// on that screen, shown or hidden; asked for from a window on its own screen,
// it stays where it is.
TEST_F(PreferencesWindowAdapterTest, LaterOpensFollowTheScreenOfTheWindowInFront)
{
    QMainWindow front;
    const auto bringForwardOn = [&](const QRect& screen) {
        front.setGeometry(screen.adjusted(20, 40, -20, -20));
        front.show();
        front.activateWindow();
        return QTest::qWaitForWindowActive(&front, test::mustHappenWithinMs);
    };
    const auto centredOn = [&](const QRect& screen) {
        const QRect frame = window().frameGeometry();
        return screen.contains(frame) && (frame.center() - screen.center()).manhattanLength() <= 2;
    };
    ASSERT_TRUE(bringForwardOn(test::notebookScreen));
    delegate_->showPreferences(std::nullopt);
    test::settleEvents();
    ASSERT_TRUE(centredOn(test::notebookScreen)) << testing::PrintToString(window().frameGeometry());

    const struct {
        const char* what;
        QRect front;
        bool closeFirst;
    } cases[] = {
        {"closed, front window on the small screen", test::smallScreen, true},
        {"shown, front window on the primary", test::largeScreen, false},
        {"shown, front window on the notebook", test::notebookScreen, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.closeFirst)
            window().close();
        ASSERT_TRUE(bringForwardOn(c.front));
        delegate_->showPreferences(std::nullopt);
        test::settleEvents();
        EXPECT_TRUE(window().isVisible());
        EXPECT_TRUE(centredOn(c.front)) << testing::PrintToString(window().frameGeometry()) << " on "
                                        << testing::PrintToString(c.front);
        EXPECT_EQ(window().screen()->geometry(), c.front);
    }

    // Moved by the person on its screen, it stays there.
    const QPoint moved = window().pos() + QPoint(-60, 30);
    window().move(moved);
    ASSERT_TRUE(bringForwardOn(test::notebookScreen));
    delegate_->showPreferences(std::nullopt);
    test::settleEvents();
    EXPECT_EQ(window().pos(), moved);
}

} // namespace
} // namespace zorv
