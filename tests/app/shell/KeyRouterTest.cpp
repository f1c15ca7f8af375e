// The key router against a recording command target: which presses run which
// command, which reach the focused widget, and which are swallowed.

#include "app/shell/KeyRouter.h"
#include "app/shell/KeyTarget.h"
#include "app/shell/MainMenu.h"
#include "app/shell/MenuBarKeys.h"
#include "app/shell/ShellTestSupport.h"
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
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QVBoxLayout>

#include <algorithm>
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
    EXPECT_EQ(store_.shortcut(EditorCommand::reverse), (Shortcut{"q", Shortcut::ctrl}));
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
    store_.store(Shortcut{"=", Shortcut::ctrl}, EditorCommand::zoomIn);
    // Reverse has no shortcut any more: Shift+R runs nothing.
    store_.store(std::nullopt, EditorCommand::reverse);
    // Normalize takes undo's key; undo, declared first, still wins.
    store_.store(Shortcut{"z", Shortcut::ctrl}, EditorCommand::normalize);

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

// A key as X11 names it: its Qt key and text, and the server's key code,
// which Qt gives as the native scan code.
struct XKey {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    quint32 scanCode;
};

// The enabled action of `window` whose shortcut the key is, or nullptr.
QAction* shortcutActionOf(QWidget& window, const XKey& key)
{
    const QKeySequence pressed(QKeyCombination(key.modifiers, key.key));
    const QList<QAction*> actions = window.findChildren<QAction*>() + window.actions();
    const auto found = std::find_if(actions.begin(), actions.end(), [&](const QAction* action) {
        return action->isEnabled() && action->shortcut() == pressed;
    });
    return found == actions.end() ? nullptr : *found;
}

// Delivers a key event as Qt's X11 platform does, with the server's time
// and key code: a press goes first to the focus widget as a ShortcutOverride;
// when that is not taken and the key is a shortcut of the window, Qt's
// shortcut map sends the action a shortcut event (unless Qt flagged the press
// as a repeat and the action does not repeat) and no key press follows;
// otherwise the focus widget gets the key press. A release goes to the focus
// widget.
void deliverX11(QWidget& window, QEvent::Type type, const XKey& key, quint64 time, bool qtRepeatFlag = false)
{
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    if (type == QEvent::KeyPress) {
        QKeyEvent override(QEvent::ShortcutOverride, key.key, key.modifiers, key.scanCode, 0, 0, key.text,
                           qtRepeatFlag);
        override.setTimestamp(time);
        QSpontaneKeyEvent::setSpontaneous(&override);
        qApp->notify(focus, &override);
        QAction* action = override.isAccepted() ? nullptr : shortcutActionOf(window, key);
        if (action) {
            if (!qtRepeatFlag || action->autoRepeat()) {
                QShortcutEvent shortcut(action->shortcut(), 0);
                QApplication::sendEvent(action, &shortcut);
            }
            return;
        }
    }
    QKeyEvent delivered(type, key.key, key.modifiers, key.scanCode, 0, 0, key.text, qtRepeatFlag);
    delivered.setTimestamp(time);
    // Spontaneous, as the platform's are: Qt sends a key press that is not a
    // shortcut override (without the key code) first.
    QSpontaneKeyEvent::setSpontaneous(&delivered);
    qApp->notify(focus, &delivered);
}

// The X server's time in milliseconds, which only goes forward.
quint64 serverTime = 1000;

// How X11 sends a held key, the server repeating it from 660 ms on every
// 40 ms: three repeats, each as a release and a press of one time which Qt
// did not see as a repeat, or (with XKB's detectable auto-repeat) as presses
// alone; then the real release, and a new press and release of the key
// 200 ms later.
enum class RepeatForm { releaseAndPress, pressesOnly };

void holdX11(QWidget& window, const XKey& key, RepeatForm form)
{
    const quint64 start = serverTime;
    deliverX11(window, QEvent::KeyPress, key, start);
    for (quint64 time = start + 660; time <= start + 740; time += 40) {
        if (form == RepeatForm::releaseAndPress)
            deliverX11(window, QEvent::KeyRelease, key, time);
        deliverX11(window, QEvent::KeyPress, key, time);
    }
    deliverX11(window, QEvent::KeyRelease, key, start + 900);
    deliverX11(window, QEvent::KeyPress, key, start + 1100);
    deliverX11(window, QEvent::KeyRelease, key, start + 1180);
    serverTime = start + 2000;
}

// The router as it runs on X11, where Qt's repeat flag is checked against
// the keys' times.
class KeyRouterUnderX11Test : public KeyRouterTest {
protected:
    void SetUp() override
    {
        KeyRouterTest::SetUp();
        qApp->removeEventFilter(&router_);
        qApp->installEventFilter(&x11Router_);
    }
    void TearDown() override { qApp->removeEventFilter(&x11Router_); }

    KeyRouter x11Router_{store_, recorder_, false};
};

const XKey shiftR{Qt::Key_R, Qt::ShiftModifier, QStringLiteral("R"), 27};
const XKey shiftI{Qt::Key_I, Qt::ShiftModifier, QStringLiteral("I"), 31};
const XKey shiftS{Qt::Key_S, Qt::ShiftModifier, QStringLiteral("S"), 39};
const XKey plainV{Qt::Key_V, Qt::NoModifier, QStringLiteral("v"), 55};
const XKey ctrlZ{Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"), 52};
const XKey ctrlShiftZ{Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x1a"), 52};
const XKey ctrl1{Qt::Key_1, Qt::ControlModifier, QStringLiteral("1"), 10};
const XKey ctrlS{Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13"), 39};
const XKey ctrlO{Qt::Key_O, Qt::ControlModifier, QStringLiteral("\x0f"), 32};
const XKey ctrlComma{Qt::Key_Comma, Qt::ControlModifier, QStringLiteral(","), 59};
const XKey plainK{Qt::Key_K, Qt::NoModifier, QStringLiteral("k"), 45};
const XKey space{Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), 65};
const XKey up{Qt::Key_Up, Qt::NoModifier, QString(), 111};

const RepeatForm bothForms[] = {RepeatForm::releaseAndPress, RepeatForm::pressesOnly};

const char* nameOf(RepeatForm form)
{
    return form == RepeatForm::releaseAndPress ? "release and press" : "presses only";
}

// Each hold is one press, three repeats and a second press: a command that
// runs once per press runs twice, undo, redo and zoom in five times.
TEST_F(KeyRouterUnderX11Test, AHeldKeyRunsItsCommandOnceButUndoRedoAndZoomAtEveryRepeat)
{
    struct Case {
        const char* name;
        XKey key;
        EditorCommand command;
        std::size_t runs;
    };
    const Case cases[] = {
        {"reverse", shiftR, EditorCommand::reverse, 2},
        {"fade in", shiftI, EditorCommand::fadeIn, 2},
        {"silence", shiftS, EditorCommand::silence, 2},
        {"time unit", plainV, EditorCommand::toggleTimeUnit, 2},
        {"undo", ctrlZ, EditorCommand::undo, 5},
        {"redo", ctrlShiftZ, EditorCommand::redo, 5},
        {"zoom in", ctrl1, EditorCommand::zoomIn, 5},
    };
    for (const RepeatForm form : bothForms)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + nameOf(form));
            window_.performed.clear();
            holdX11(window_, c.key, form);
            EXPECT_EQ(window_.performed, std::vector<EditorCommand>(c.runs, c.command));
            EXPECT_TRUE(window_.sink->keys.empty()) << "a swallowed repeat reached the widget";
        }
}

// A focused field passes Ctrl+S on to the editor: held, it saves once; held
// typing still repeats in the field. An open value dialog plays and stops
// on play/stop's key itself: held, once; its arrows nudge at every repeat.
TEST_F(KeyRouterUnderX11Test, ThroughAFocusedFieldOrAnOpenDialogAHeldCommandKeyRunsOnce)
{
    for (const RepeatForm form : bothForms) {
        SCOPED_TRACE(nameOf(form));
        window_.performed.clear();
        window_.field->clear();
        window_.field->setFocus();
        holdX11(window_, ctrlS, form);
        EXPECT_EQ(window_.performed, commands({EditorCommand::save, EditorCommand::save}));
        holdX11(window_, plainK, form);
        EXPECT_EQ(window_.field->text(), QStringLiteral("kkkkk"));

        window_.dialogKeys.clear();
        window_.dialogOpen = window_.dialogConsumes = true;
        window_.sink->setFocus();
        holdX11(window_, space, form);
        EXPECT_EQ(window_.dialogKeys, (std::vector<std::string>{"space", "space"}));
        window_.dialogKeys.clear();
        holdX11(window_, up, form);
        EXPECT_EQ(window_.dialogKeys, std::vector<std::string>(5, "up"));
        window_.dialogOpen = window_.dialogConsumes = false;
    }
}

// In a window without a document every key goes to the menu bar's items
// (and to the application's shortcuts of a window without one): held, an
// item runs once, Zoom In at every repeat.
TEST_F(KeyRouterUnderX11Test, AHeldMenuShortcutRunsItsItemOnceButZoomAtEveryRepeat)
{
    test::RecordingShell shell;
    QMainWindow menuWindow;
    MainMenu::build(*menuWindow.menuBar(), menuWindow, shell, [] { return nullptr; });
    QWidget preferences;
    MainMenu::addApplicationShortcuts(preferences, shell);
    // Items of document commands, enabled as over a document, counting their runs.
    auto counted = [&](const QString& title) {
        auto runs = std::make_shared<int>(0);
        for (QAction* action : menuWindow.findChildren<QAction*>())
            if (action->text() == title && !action->menu()) {
                action->setEnabled(true);
                QObject::connect(action, &QAction::triggered, action, [runs] { ++*runs; });
            }
        return runs;
    };
    const auto fadeIns = counted(QStringLiteral("Fade In"));
    const auto zoomIns = counted(QStringLiteral("Zoom In"));

    auto activate = [](QWidget& window) {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window, test::mustHappenWithinMs);
    };
    for (const RepeatForm form : bothForms) {
        SCOPED_TRACE(nameOf(form));
        shell.openPanels = *fadeIns = *zoomIns = 0;
        shell.preferences.clear();
        preferences.hide();
        ASSERT_TRUE(activate(menuWindow));
        holdX11(menuWindow, ctrlO, form);
        holdX11(menuWindow, shiftI, form);
        holdX11(menuWindow, ctrl1, form);
        EXPECT_EQ(shell.openPanels, 2);
        EXPECT_EQ(*fadeIns, 2);
        EXPECT_EQ(*zoomIns, 5);

        menuWindow.hide();
        ASSERT_TRUE(activate(preferences));
        holdX11(preferences, ctrlComma, form);
        EXPECT_EQ(shell.preferences.size(), 2u);
    }
}

// A release that went elsewhere (the focus moved to another window while
// the key was down) does not make the key's next press a repeat.
TEST_F(KeyRouterUnderX11Test, AKeyWhoseReleaseWentElsewhereRunsAgainWhenPressed)
{
    deliverX11(window_, QEvent::KeyPress, shiftR, serverTime);
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, test::mustHappenWithinMs));
    QApplication::setActiveWindow(&window_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_, test::mustHappenWithinMs));
    window_.sink->setFocus();
    deliverX11(window_, QEvent::KeyPress, shiftR, serverTime += 2000);
    EXPECT_EQ(window_.performed, commands({EditorCommand::reverse, EditorCommand::reverse}));
}

} // namespace
} // namespace zorv
