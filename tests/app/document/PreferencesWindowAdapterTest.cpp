// The preferences window as the application opens it: made once through the
// delegate's factory, opened on the asked pane, and recording shortcuts from
// key presses the application's key router hands to the shared recorder.

#include "app/shell/ShellTestSupport.h"
#include "playback/FakeAudioOutputSystem.h"

#include "app/document/PreferencesWindowAdapter.h"
#include "app/shell/AppDelegate.h"
#include "platform/UserDefaults.h"
#include "playback/AudioDevices.h"
#include "settings/Preferences.h"
#include "settings/PreferencesModel.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutStore.h"
#include "settings/ThemeStore.h"
#include "ui/prefs/PreferencesWindowController.h"
#include "ui/prefs/ShortcutRow.h"
#include "ui/prefs/ShortcutsPane.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace zorv {
namespace {

// Runs an AppDelegate whose preferences factory builds the adapter over models the fixture owns,
// and keeps a raw pointer to that adapter so the tests can inspect the window behind it. Each test
// must call showPreferences before window(), because the factory runs only on that request. The
// shortcut store, the recorder and the standard defaults are shared by the whole process, so
// TearDown puts them back for the next test.
class PreferencesWindowAdapterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No drop window from the launch check.
        platform::UserDefaults::standard().set(Preferences::emptyWindowAtLaunchKey, false);
        AppDelegate::Options options;
        options.startAudioDevices = false;
        options.terminate = [] {};
        // The raw pointer is taken before ownership passes to the caller, so adapter_ is usable
        // only while the delegate keeps the window. made_ counts the calls, which lets a test tell
        // a reused window from a new one.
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
        // The delegate goes first, while the models its window was built over are still alive;
        // adapter_ must not be used after this.
        delegate_.reset();
        test::closeAllWindows();
        // A test that stops at a failed assertion can leave the recorder armed, and the next
        // test's keys would then be taken as a shortcut.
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

    // Declaration order matters from here on: defaults_ and themes_ build their paths from dir_,
    // and themes_ also needs notifications_. Destruction runs in reverse, so the folder is removed
    // last.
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
    // Fatal on failure, since window() would dereference a null adapter_ if the factory had not
    // run.
    ASSERT_EQ(made_, 1);
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(window().selected(), PreferencesTab::general);

    delegate_->showPreferences(PreferencesTab::shortcuts);
    EXPECT_EQ(made_, 1);
    EXPECT_EQ(window().selected(), PreferencesTab::shortcuts);
    EXPECT_EQ(window().windowTitle(), "Shortcuts");

    // Closing must leave the window reusable: the next request without a pane shows it again,
    // still on shortcuts rather than back on general, and made_ stays 1.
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
    // The Control modifier is expected as Shortcut::command, and the key as a lowercase "r" with
    // Shift kept as a separate flag.
    const Shortcut recorded{"r", Shortcut::command | Shortcut::shift};
    EXPECT_EQ(ShortcutStore::shared().shortcut(EditorCommand::revert), std::optional(recorded));
    EXPECT_EQ(ShortcutRecorder::shared().recording.peek(), std::nullopt);

    // Recording again, then closing: the next key is no shortcut for anyone.
    QTest::mouseClick(&pane.row(EditorCommand::stereo).recordButton(), Qt::LeftButton);
    // Without an armed recorder here, the check after close() would pass without proving anything.
    ASSERT_TRUE(ShortcutRecorder::shared().recording.peek());
    window().close();
    EXPECT_EQ(ShortcutRecorder::shared().recording.peek(), std::nullopt);
    QTest::keyClick(&window(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(ShortcutStore::shared().shortcut(EditorCommand::stereo), std::nullopt);
}

} // namespace
} // namespace zorv
