// The key router against a recording command target: which presses run which
// command, which reach the focused widget, and which are swallowed.

#include "app/shell/KeyRouter.h"
#include "app/shell/KeyTarget.h"
#include "app/shell/MenuBarKeys.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/observation/NotificationCenter.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutStore.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zorv {
namespace {

// A focusable widget that records the keys it receives (modifier keys,
// which QTest presses around each key, aside).
class KeySink final : public QWidget {
public:
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta)
            keys.push_back(key);
    }
};

// A document window that records what the router asks of it.
class RecordingWindow final : public QWidget, public KeyTarget {
public:
    std::vector<EditorCommand> performed;
    std::vector<std::string> dialogKeys;
    int textEditingEnded = 0;
    bool dialogOpen = false;
    bool dialogConsumes = false;
    bool sheet = false;
    KeySink* sink = new KeySink;
    QLineEdit* field = new QLineEdit;
    QAction* quitItem = new QAction(this);
    int quitTriggered = 0;
    // A menu bar of two menus; the first item counts its runs.
    QMenuBar* bar = new QMenuBar;
    QMenu* firstMenu = bar->addMenu(QStringLiteral("First"));
    QMenu* secondMenu = bar->addMenu(QStringLiteral("Second"));
    int firstItemRuns = 0;

    RecordingWindow()
    {
        auto* layout = new QVBoxLayout(this);
        layout->setMenuBar(bar);
        MenuBarKeys::withoutAltNavigation(*bar); // as the application's menu bars are
        QObject::connect(firstMenu->addAction(QStringLiteral("One")), &QAction::triggered, this,
                         [this] { ++firstItemRuns; });
        firstMenu->addAction(QStringLiteral("Two"));
        secondMenu->addAction(QStringLiteral("Three"));
        sink->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(sink);
        layout->addWidget(field);
        // A menu-style shortcut that only fires for keys the router hands back.
        quitItem->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Q));
        addAction(quitItem);
        QObject::connect(quitItem, &QAction::triggered, this, [this] { ++quitTriggered; });
    }

    bool hasAttachedSheet() const override { return sheet; }
    void endTextEditing() override
    {
        ++textEditingEnded;
        sink->setFocus();
    }
    bool handleDialogKey(const Shortcut& pressed, std::string_view, bool) override
    {
        if (!dialogOpen)
            return false;
        dialogKeys.push_back(pressed.key);
        return dialogConsumes;
    }
    bool hasOpenDialog() const override { return dialogOpen; }
    void perform(EditorCommand command) override { performed.push_back(command); }
};

class KeyRouterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        qApp->installEventFilter(&router_);
        window_.show();
        QApplication::setActiveWindow(&window_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_, test::mustHappenWithinMs));
        window_.sink->setFocus();
    }
    void TearDown() override { qApp->removeEventFilter(&router_); }

    // A press whose auto-repeat flag is set, sent as Qt sends one: the
    // shortcut override first, then the key press.
    void repeatPress(QWidget* to, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text)
    {
        QTest::simulateEvent(to, true, key, modifiers, text, true);
    }

    QTemporaryDir folder_;
    platform::UserDefaults defaults_{folder_.filePath(QStringLiteral("defaults.json")).toStdString()};
    platform::NotificationCenter notifications_;
    ShortcutStore store_{defaults_, notifications_};
    ShortcutRecorder recorder_{store_};
    KeyRouter router_{store_, recorder_};
    RecordingWindow window_;
};

std::vector<EditorCommand> commands(std::initializer_list<EditorCommand::Case> cases)
{
    return {cases.begin(), cases.end()};
}

// Presses with nothing focused but a plain widget: each runs the command of
// its current shortcut (Shift+S is silence; Ctrl+S save; Space play/stop).
TEST_F(KeyRouterTest, PressesRunTheCommandOfTheirShortcutAndAreConsumed)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        EditorCommand expected;
    };
    const Case cases[] = {
        {"space", Qt::Key_Space, Qt::NoModifier, EditorCommand::playStop},
        {"shift-s", Qt::Key_S, Qt::ShiftModifier, EditorCommand::silence},
        {"ctrl-s", Qt::Key_S, Qt::ControlModifier, EditorCommand::save},
        {"ctrl-shift-s", Qt::Key_S, Qt::ShiftModifier | Qt::ControlModifier, EditorCommand::saveAs},
        {"alt-s", Qt::Key_S, Qt::AltModifier, EditorCommand::slicer},
        {"backspace", Qt::Key_Backspace, Qt::NoModifier, EditorCommand::delete_},
        {"forward delete", Qt::Key_Delete, Qt::NoModifier, EditorCommand::delete_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window_.performed.clear();
        window_.sink->keys.clear();
        QTest::keyClick(window_.sink, c.key, c.modifiers);
        EXPECT_EQ(window_.performed, std::vector<EditorCommand>{c.expected});
        EXPECT_TRUE(window_.sink->keys.empty()) << "a consumed key reached the widget";
    }
}

TEST_F(KeyRouterTest, KeysWithoutACommandReachTheWidgetAndTheMenuShortcuts)
{
    QTest::keyClick(window_.sink, Qt::Key_K);
    QTest::keyClick(window_.sink, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(window_.performed.empty());
    EXPECT_EQ(window_.sink->keys, std::vector<int>{Qt::Key_K});
    EXPECT_EQ(window_.quitTriggered, 1);
}

TEST_F(KeyRouterTest, AConsumedKeyKeepsAMenuShortcutOfTheSameKeyFromFiring)
{
    window_.quitItem->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_S));
    QTest::keyClick(window_.sink, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(window_.performed, commands({EditorCommand::save}));
    EXPECT_EQ(window_.quitTriggered, 0);
}

TEST_F(KeyRouterTest, OnlyUndoRedoAndZoomRepeatWhileTheKeyIsHeld)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        EditorCommand command;
        std::size_t runs; // of one press and two repeats
    };
    const Case cases[] = {
        {"zoom in", Qt::Key_1, Qt::ControlModifier, QStringLiteral("1"), EditorCommand::zoomIn, 3},
        {"zoom out", Qt::Key_2, Qt::ControlModifier, QStringLiteral("2"), EditorCommand::zoomOut, 3},
        {"undo", Qt::Key_Z, Qt::ControlModifier, QStringLiteral("z"), EditorCommand::undo, 3},
        {"redo", Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier, QStringLiteral("Z"), EditorCommand::redo, 3},
        {"reverse", Qt::Key_R, Qt::ShiftModifier, QStringLiteral("R"), EditorCommand::reverse, 1},
        {"silence", Qt::Key_S, Qt::ShiftModifier, QStringLiteral("S"), EditorCommand::silence, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window_.performed.clear();
        window_.sink->keys.clear();
        QTest::keyPress(window_.sink, c.key, c.modifiers);
        repeatPress(window_.sink, c.key, c.modifiers, c.text);
        repeatPress(window_.sink, c.key, c.modifiers, c.text);
        QTest::keyRelease(window_.sink, c.key, c.modifiers);
        EXPECT_EQ(window_.performed, std::vector<EditorCommand>(c.runs, c.command));
        EXPECT_TRUE(window_.sink->keys.empty()) << "a swallowed repeat reached the widget";
    }
}

TEST_F(KeyRouterTest, AFocusedFieldTakesTypingLosesFocusOnEscapeAndLetsCommandKeysThrough)
{
    window_.field->setFocus();
    QTest::keyClicks(window_.field, QStringLiteral("kick 1"));
    EXPECT_EQ(window_.field->text(), QStringLiteral("kick 1"));
    EXPECT_TRUE(window_.performed.empty()) << "space and 1 are shortcuts, but the field types them";

    QTest::keyClick(window_.field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(window_.field->selectedText(), QStringLiteral("kick 1")) << "Ctrl+A selects the field's text";
    QTest::keyClick(window_.field, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(window_.performed, commands({EditorCommand::save}));

    QTest::keyClick(window_.field, Qt::Key_Escape);
    EXPECT_EQ(window_.textEditingEnded, 1);
    EXPECT_FALSE(window_.field->hasFocus());
    EXPECT_EQ(window_.field->text(), QStringLiteral("kick 1"));
    EXPECT_EQ(window_.performed, commands({EditorCommand::save}));
}

TEST_F(KeyRouterTest, AnOpenValueDialogSeesKeysFirstAndSwallowsWhatItLeaves)
{
    window_.dialogOpen = true;
    QTest::keyClick(window_.sink, Qt::Key_Space);
    QTest::keyClick(window_.sink, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(window_.dialogKeys, (std::vector<std::string>{"space", "s"}));
    EXPECT_TRUE(window_.performed.empty());
    EXPECT_TRUE(window_.sink->keys.empty());

    window_.dialogConsumes = true;
    window_.field->setFocus();
    QTest::keyClick(window_.field, Qt::Key_5);
    EXPECT_EQ(window_.field->text(), QString()) << "the dialog consumed the key before the field";
}

TEST_F(KeyRouterTest, WhileRecordingEveryKeyGoesToTheRecorder)
{
    recorder_.recording.set(EditorCommand::reverse);
    QTest::keyClick(window_.sink, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(recorder_.recording.peek());
    EXPECT_EQ(store_.shortcut(EditorCommand::reverse), (Shortcut{"q", Shortcut::command}));
    EXPECT_EQ(window_.quitTriggered, 0);

    recorder_.recording.set(EditorCommand::reverse);
    QTest::keyClick(window_.sink, Qt::Key_Escape);
    EXPECT_EQ(store_.shortcut(EditorCommand::reverse), (Shortcut{"escape", 0}));
    EXPECT_TRUE(window_.performed.empty());
    EXPECT_TRUE(window_.sink->keys.empty());
}

TEST_F(KeyRouterTest, OverridesDecideWhichCommandAKeyRuns)
{
    // Play/stop moved to P: space is handed back, P plays.
    store_.store(Shortcut{"p", 0}, EditorCommand::playStop);
    // Zoom in on Ctrl+=: Ctrl with the keypad's + tries = as well.
    store_.store(Shortcut{"=", Shortcut::command}, EditorCommand::zoomIn);
    // Reverse has no shortcut any more: Shift+R runs nothing.
    store_.store(std::nullopt, EditorCommand::reverse);
    // Normalize takes undo's key; undo, declared first, still wins.
    store_.store(Shortcut{"z", Shortcut::command}, EditorCommand::normalize);

    QTest::keyClick(window_.sink, Qt::Key_Space);
    QTest::keyClick(window_.sink, Qt::Key_P);
    QTest::keyClick(window_.sink, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    QTest::keyClick(window_.sink, Qt::Key_R, Qt::ShiftModifier);
    QTest::keyClick(window_.sink, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window_.performed, commands({EditorCommand::playStop, EditorCommand::zoomIn, EditorCommand::undo}));
    EXPECT_EQ(window_.sink->keys, (std::vector<int>{Qt::Key_Space, Qt::Key_R}));
}

TEST_F(KeyRouterTest, AnAttachedSheetGetsItsKeysUntouched)
{
    window_.sheet = true;
    QTest::keyClick(window_.sink, Qt::Key_Space);
    EXPECT_TRUE(window_.performed.empty());
    EXPECT_EQ(window_.sink->keys, std::vector<int>{Qt::Key_Space});
}

// F10 drops down the first menu; the menu's own keys then move between the
// menus, run an item or close the menu, and focus comes back where it was.
TEST_F(KeyRouterTest, F10OpensTheFirstMenuAndTheMenusKeysTakeOver)
{
    QTest::keyClick(window_.sink, Qt::Key_F10);
    EXPECT_EQ(QApplication::activePopupWidget(), window_.firstMenu);
    EXPECT_TRUE(window_.sink->keys.empty()) << "the F10 that opened the menu reached the widget";
    QTest::keyClick(window_.firstMenu, Qt::Key_Right);
    EXPECT_EQ(QApplication::activePopupWidget(), window_.secondMenu);
    QTest::keyClick(window_.secondMenu, Qt::Key_Left);
    EXPECT_EQ(QApplication::activePopupWidget(), window_.firstMenu);
    QTest::keyClick(window_.firstMenu, Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(window_.bar->activeAction(), nullptr);
    EXPECT_TRUE(window_.sink->hasFocus());

    QTest::keyClick(window_.sink, Qt::Key_F10);
    ASSERT_EQ(QApplication::activePopupWidget(), window_.firstMenu);
    QTest::keyClick(window_.firstMenu, Qt::Key_Down);
    QTest::keyClick(window_.firstMenu, Qt::Key_Return);
    EXPECT_EQ(window_.firstItemRuns, 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(window_.performed.empty());
    EXPECT_TRUE(window_.sink->keys.empty());
}

// F10 comes after the recorder and the open value dialog, and only alone:
// with a modifier, or over an attached sheet, it is handed back. A focused
// text field has no use for it, so it opens the menu there too.
TEST_F(KeyRouterTest, F10IsTakenByTheRecorderAndAnOpenValueDialogFirst)
{
    struct Case {
        const char* name;
        std::function<void()> setUp;
        Qt::KeyboardModifiers modifiers;
        bool opensMenu;
        bool reachesWidget;
    };
    const Case cases[] = {
        {"recording a shortcut", [this] { recorder_.recording.set(EditorCommand::reverse); }, Qt::NoModifier, false,
         false},
        {"value dialog open", [this] { window_.dialogOpen = true; }, Qt::NoModifier, false, false},
        {"sheet attached", [this] { window_.sheet = true; }, Qt::NoModifier, false, true},
        {"with Shift", [] {}, Qt::ShiftModifier, false, true},
        {"with Ctrl", [] {}, Qt::ControlModifier, false, true},
        {"text field focused", [this] { window_.field->setFocus(); }, Qt::NoModifier, true, false},
    };
    const auto reverseKeys = store_.shortcut(EditorCommand::reverse);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        const bool recordingBefore = recorder_.recording.peek().has_value();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, Qt::Key_F10, c.modifiers);
        EXPECT_EQ(QApplication::activePopupWidget(), c.opensMenu ? window_.firstMenu : nullptr);
        EXPECT_EQ(!window_.sink->keys.empty(), c.reachesWidget);
        EXPECT_TRUE(window_.dialogKeys.empty()) << "F10 names no key for the dialog";
        EXPECT_TRUE(window_.performed.empty());
        // F10 names no key either for the recorder, which keeps waiting for one.
        EXPECT_EQ(recorder_.recording.peek().has_value(), recordingBefore);
        EXPECT_EQ(store_.shortcut(EditorCommand::reverse), reverseKeys);
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        recorder_.recording.set(std::nullopt);
        window_.dialogOpen = window_.sheet = false;
        window_.sink->keys.clear();
        window_.sink->setFocus();
    }
}

TEST_F(KeyRouterTest, WindowsWithoutADocumentOnlyGetTextEditingKeys)
{
    QWidget plain;
    auto* field = new QLineEdit(&plain);
    (new QVBoxLayout(&plain))->addWidget(field);
    plain.show();
    QApplication::setActiveWindow(&plain);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&plain, test::mustHappenWithinMs));
    field->setFocus();
    field->setText(QStringLiteral("loop"));

    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), QStringLiteral("loop"));
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QString());
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("loop"));
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_Space);
    EXPECT_EQ(field->text(), QStringLiteral("loop "));
    EXPECT_TRUE(window_.performed.empty());
}

} // namespace
} // namespace zorv
