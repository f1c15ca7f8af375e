// The key router against a recording command target: which presses run which
// command, which reach the focused widget, and which are swallowed.

#include "app/shell/KeyRouter.h"
#include "app/shell/KeyTarget.h"
#include "app/shell/MainMenu.h"
#include "app/shell/MenuBarKeys.h"
#include "app/shell/ShellTestSupport.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/observation/NotificationCenter.h"
#include "platform/threads/LongWork.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutStore.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <semaphore>
#include <string>
#include <utility>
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
    // Called as the next command runs, as long work or a modal dialog would be.
    std::function<void()> whilePerforming;
    void perform(EditorCommand command) override
    {
        performed.push_back(command);
        if (const auto hook = std::exchange(whilePerforming, nullptr))
            hook();
    }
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

// The X server's key event of `type` (XCB_KEY_PRESS, XCB_KEY_RELEASE or
// XCB_FOCUS_IN), given to the application's filters of the window
// system's events as Qt's X11 platform gives it.
void nativeEvent(uint8_t type, quint32 keyCode = 0, quint64 time = 0)
{
    xcb_key_press_event_t event{}; // a focus event is read by its type alone
    event.response_type = type;
    event.detail = xcb_keycode_t(keyCode);
    event.time = xcb_timestamp_t(time);
    qintptr result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent(QByteArrayLiteral("xcb_generic_event_t"), &event, &result);
}

// How Qt's X11 platform tells the key events it makes of the server's:
// right after the server's event, the usual; the server's events of a
// whole hold first and each press only after the key's next release (Qt
// reads a batch before it delivers, and a modal dialog's loop may take a
// release before the press is fully delivered); without the key code, as
// under an open menu; or with no server event seen at all, where only Qt's
// own flag marks a repeat.
enum class Told { withNative, late, withoutKeyCode, qtFlagOnly };

// Delivers a key event as Qt's X11 platform does, with the server's time
// and key code: a press goes first to the focus widget as a ShortcutOverride;
// when that is not taken and the key is a shortcut of the window, Qt's
// shortcut map sends the action a shortcut event (unless Qt flagged the press
// as a repeat and the action does not repeat) and no key press follows;
// otherwise the focus widget gets the key press. A release goes to the focus
// widget. The server's event goes first, unless told otherwise.
void deliverX11(QWidget& window, QEvent::Type type, const XKey& key, quint64 time, bool qtRepeatFlag = false,
                Told told = Told::withNative)
{
    if (told == Told::withNative || told == Told::withoutKeyCode)
        nativeEvent(type == QEvent::KeyPress ? XCB_KEY_PRESS : XCB_KEY_RELEASE, key.scanCode, time);
    const quint32 scanCode = told == Told::withoutKeyCode ? 0 : key.scanCode;
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    if (type == QEvent::KeyPress) {
        QKeyEvent override(QEvent::ShortcutOverride, key.key, key.modifiers, scanCode, 0, 0, key.text,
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
    QKeyEvent delivered(type, key.key, key.modifiers, scanCode, 0, 0, key.text, qtRepeatFlag);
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

void holdX11(QWidget& window, const XKey& key, RepeatForm form, Told told = Told::withNative)
{
    struct Event {
        QEvent::Type type;
        quint64 time;
        bool repeat;
    };
    const quint64 start = serverTime;
    std::vector<Event> events{{QEvent::KeyPress, start, false}};
    for (quint64 time = start + 660; time <= start + 740; time += 40) {
        if (form == RepeatForm::releaseAndPress)
            events.push_back({QEvent::KeyRelease, time, true});
        events.push_back({QEvent::KeyPress, time, true});
    }
    events.push_back({QEvent::KeyRelease, start + 900, false});
    events.push_back({QEvent::KeyPress, start + 1100, false});
    events.push_back({QEvent::KeyRelease, start + 1180, false});
    serverTime = start + 2000;

    if (told != Told::late) {
        for (const Event& event : events)
            deliverX11(window, event.type, key, event.time, told == Told::qtFlagOnly && event.repeat, told);
        return;
    }
    for (const Event& event : events)
        nativeEvent(event.type == QEvent::KeyPress ? XCB_KEY_PRESS : XCB_KEY_RELEASE, key.scanCode, event.time);
    // Each press told after the release that follows it.
    auto untold = events.begin();
    for (auto press = events.begin(); press != events.end(); ++press) {
        if (press->type != QEvent::KeyPress)
            continue;
        untold = std::find_if(std::max(untold, press), events.end(),
                              [](const Event& e) { return e.type == QEvent::KeyRelease; });
        if (untold != events.end())
            deliverX11(window, QEvent::KeyRelease, key, (untold++)->time, false, told);
        deliverX11(window, QEvent::KeyPress, key, press->time, false, told);
    }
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

    // What the server says of the keys down when a window gets the focus.
    std::optional<KeyRepeatTracker::KeySet> serverKeysDown_;
    KeyRouter x11Router_{store_, recorder_, false, [this] { return serverKeysDown_; }};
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

const Told everyTelling[] = {Told::withNative, Told::late, Told::withoutKeyCode, Told::qtFlagOnly};

std::string nameOf(RepeatForm form, Told told)
{
    const char* const tellings[] = {"told with the server's event", "told late", "told without key code",
                                    "Qt's flag only"};
    return std::string(nameOf(form)) + ", " + tellings[int(told)];
}

// Each hold is one press, three repeats and a second press: a command that
// runs once per press runs twice, undo, redo and zoom in five times,
// however Qt tells the presses.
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
        for (const Told told : everyTelling)
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + ", " + nameOf(form, told));
                window_.performed.clear();
                holdX11(window_, c.key, form, told);
                EXPECT_EQ(window_.performed, std::vector<EditorCommand>(c.runs, c.command));
                EXPECT_TRUE(window_.sink->keys.empty()) << "a swallowed repeat reached the widget";
            }
}

// Every command, on a key of its own: only undo, redo, zoom in and zoom out
// run at every repeat of a held key.
TEST_F(KeyRouterUnderX11Test, OfEveryCommandOnlyUndoRedoAndZoomRunAgainWhileTheKeyIsHeld)
{
    const std::vector<std::string> repeating{"undo", "redo", "zoomIn", "zoomOut"};
    // A key no command has by default.
    const XKey key{Qt::Key_K, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, QStringLiteral("K"), 45};
    const Shortcut shortcut{"k", Shortcut::ctrl | Shortcut::alt | Shortcut::shift};
    for (const EditorCommand command : EditorCommand::allCases()) {
        SCOPED_TRACE(command.rawValue());
        store_.resetAll();
        store_.store(shortcut, command);
        const bool repeats = std::find(repeating.begin(), repeating.end(), command.rawValue()) != repeating.end();
        for (const RepeatForm form : bothForms) {
            SCOPED_TRACE(nameOf(form));
            window_.performed.clear();
            holdX11(window_, key, form);
            EXPECT_EQ(window_.performed, std::vector<EditorCommand>(repeats ? 5 : 2, command));
        }
    }
    store_.resetAll();
}

// F10 held drops the first menu down once, and leaves it down.
TEST_F(KeyRouterUnderX11Test, AHeldF10OpensTheFirstMenuOnce)
{
    const XKey f10{Qt::Key_F10, Qt::NoModifier, QString(), 76};
    for (const RepeatForm form : bothForms) {
        SCOPED_TRACE(nameOf(form));
        int shown = 0;
        const QMetaObject::Connection counting =
            QObject::connect(window_.firstMenu, &QMenu::aboutToShow, [&shown] { ++shown; });
        const quint64 start = serverTime;
        serverTime += 2000;
        deliverX11(window_, QEvent::KeyPress, f10, start);
        for (quint64 time = start + 660; time <= start + 740; time += 40) {
            if (form == RepeatForm::releaseAndPress)
                deliverX11(window_, QEvent::KeyRelease, f10, time);
            deliverX11(window_, QEvent::KeyPress, f10, time);
        }
        deliverX11(window_, QEvent::KeyRelease, f10, start + 900);
        QObject::disconnect(counting);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(QApplication::activePopupWidget(), window_.firstMenu);
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        window_.sink->setFocus();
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

// Every item of the menu bar and every shortcut of a window without menus
// that has a key, held: only Undo, Redo, Zoom In and Zoom Out run again at
// its repeats. The items' own actions are set aside; each counts its runs.
TEST_F(KeyRouterUnderX11Test, OfEveryMenuItemOnlyUndoRedoAndZoomRunAgainWhileTheKeyIsHeld)
{
    const QStringList repeating{QStringLiteral("Undo"), QStringLiteral("Redo"), QStringLiteral("Zoom In"),
                                QStringLiteral("Zoom Out")};
    test::RecordingShell shell;
    QMainWindow menuWindow;
    MainMenu::build(*menuWindow.menuBar(), menuWindow, shell, [] { return nullptr; });
    QWidget preferences;
    MainMenu::addApplicationShortcuts(preferences, shell);

    QStringList held;
    for (QWidget* window : {static_cast<QWidget*>(&menuWindow), &preferences}) {
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, test::mustHappenWithinMs));
        quint32 keyCode = 8;
        for (QAction* action : window->findChildren<QAction*>()) {
            if (action->shortcut().isEmpty() || action->menu())
                continue;
            SCOPED_TRACE(action->text().toStdString());
            held << action->text();
            const QKeyCombination keys = action->shortcut()[0];
            const XKey key{keys.key(), keys.keyboardModifiers(), QKeySequence(keys.key()).toString().toLower(),
                           keyCode++};
            int runs = 0;
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            QObject::connect(action, &QAction::triggered, action, [&runs] { ++runs; });
            action->setEnabled(true);
            for (const RepeatForm form : bothForms) {
                SCOPED_TRACE(nameOf(form));
                runs = 0;
                holdX11(*window, key, form);
                EXPECT_EQ(runs, repeating.contains(action->text()) ? 5 : 2);
            }
        }
        window->hide();
    }
    // The items named in the rule, and the fixed ones, were among them.
    for (const QString& title : repeating + QStringList{QStringLiteral("Quit Zorv Audio Editor"),
                                                        QStringLiteral("Settings…"), QStringLiteral("Open…"),
                                                        QStringLiteral("Close"), QStringLiteral("Minimize")})
        EXPECT_TRUE(held.contains(title)) << title.toStdString();
}

// Long work keeps every key event Qt delivers while it runs (here the work
// of the Shift+R that started it) and hands them on once it is done, in
// their order. The server's events meanwhile count as they came: a press
// then runs after the work, a repeat of the held key runs nothing, and a key
// released then is up after.
TEST_F(KeyRouterUnderX11Test, KeysOfLongWorkRunAfterItAsTheServersEventsTell)
{
    enum class When { during, after };
    struct Step {
        When when;
        QEvent::Type type;
        quint64 at; // ms after the press that started the work
    };
    constexpr auto press = QEvent::KeyPress;
    constexpr auto release = QEvent::KeyRelease;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::size_t runsOnceTheWorkIsDone;
        std::size_t runs;
    };
    // Each ends with a press 1000 ms on: a new press, which runs.
    const Case cases[] = {
        {"released during the work",
         {{When::during, release, 100}, {When::after, press, 1000}, {When::after, release, 1100}},
         1,
         2},
        {"pressed and released during the work",
         {{When::during, release, 100},
          {When::during, press, 300},
          {When::during, release, 400},
          {When::after, press, 1000},
          {When::after, release, 1100}},
         2,
         3},
        {"pressed twice during the work",
         {{When::during, release, 100},
          {When::during, press, 300},
          {When::during, release, 310},
          {When::during, press, 320},
          {When::during, release, 330},
          {When::after, press, 1000},
          {When::after, release, 1100}},
         3,
         4},
        {"pressed during the work, released after",
         {{When::during, release, 100},
          {When::during, press, 300},
          {When::after, release, 600},
          {When::after, press, 1000},
          {When::after, release, 1100}},
         2,
         3},
        {"held through the work, repeated as presses",
         {{When::during, press, 660},
          {When::during, press, 700},
          {When::after, press, 740},
          {When::after, release, 900},
          {When::after, press, 1000},
          {When::after, release, 1100}},
         1,
         2},
        {"held through the work, repeated as releases and presses",
         {{When::during, release, 660},
          {When::during, press, 660},
          {When::after, release, 700},
          {When::after, press, 700},
          {When::after, release, 900},
          {When::after, press, 1000},
          {When::after, release, 1100}},
         1,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window_.performed.clear();
        const quint64 start = serverTime;
        serverTime += 5000;
        auto deliver = [&](When when) {
            for (const Step& step : c.steps)
                if (step.when == when)
                    deliverX11(window_, step.type, shiftR, start + step.at);
        };
        bool workRan = false;
        window_.whilePerforming = [&] {
            std::binary_semaphore delivered{0};
            // Timers go on while the work runs, the person's input waits.
            QTimer::singleShot(0, [&] {
                deliver(When::during);
                delivered.release();
            });
            platform::runLongWork([&] { delivered.acquire(); });
            workRan = true;
            EXPECT_EQ(window_.performed.size(), 1u) << "a press made during the work ran before its result was in";
        };
        deliverX11(window_, press, shiftR, start);
        ASSERT_TRUE(workRan);
        // What the work kept comes before anything the server sends later.
        test::settleEvents();
        EXPECT_EQ(window_.performed.size(), c.runsOnceTheWorkIsDone);
        deliver(When::after);
        EXPECT_EQ(window_.performed, std::vector<EditorCommand>(c.runs, EditorCommand::reverse));
        EXPECT_TRUE(window_.sink->keys.empty());
    }
}

// Keys pressed in a window while its long work runs are kept for it and run
// there once the work is done, though another window of the application
// came forward meanwhile; where the window closed meanwhile they run
// nothing, neither there nor as a shortcut of the window active then.
TEST_F(KeyRouterUnderX11Test, KeysKeptForAWindowRunThereThoughAnotherCameForward)
{
    const XKey ctrlQ{Qt::Key_Q, Qt::ControlModifier, QStringLiteral("\x11"), 24};
    struct Case {
        const char* name;
        bool closedMeanwhile;
        std::vector<XKey> pressedMeanwhile;
        std::vector<EditorCommand> runsInTheWindow; // the silence that started the work first
    };
    const Case cases[] = {
        {"another came forward", false, {shiftR, ctrlS}, commands({EditorCommand::silence, EditorCommand::reverse,
                                                                    EditorCommand::save})},
        {"closed meanwhile", true, {shiftR, ctrlQ}, commands({EditorCommand::silence})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWindow other;
        window_.show();
        QApplication::setActiveWindow(&window_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_, test::mustHappenWithinMs));
        window_.sink->setFocus();
        window_.performed.clear();
        const quint64 start = serverTime;
        serverTime += 5000;
        window_.whilePerforming = [&] {
            std::binary_semaphore delivered{0};
            QTimer::singleShot(0, [&] {
                quint64 time = start;
                deliverX11(window_, QEvent::KeyRelease, shiftS, time += 50); // of the press that started the work
                for (const XKey& key : c.pressedMeanwhile) {
                    deliverX11(window_, QEvent::KeyPress, key, time += 100);
                    deliverX11(window_, QEvent::KeyRelease, key, time += 100);
                }
                other.show();
                QApplication::setActiveWindow(&other);
                if (c.closedMeanwhile)
                    window_.hide();
                delivered.release();
            });
            platform::runLongWork([&] { delivered.acquire(); });
        };
        deliverX11(window_, QEvent::KeyPress, shiftS, start);
        test::settleEvents();
        EXPECT_EQ(window_.performed, c.runsInTheWindow);
        EXPECT_TRUE(other.performed.empty());
        EXPECT_EQ(other.quitTriggered + window_.quitTriggered, 0);
    }
}

// A key whose release went to another application (the focus left while
// it was down) is up once a window has the focus again and the server says
// so; a key still down then (held while its window closed, say) repeats.
TEST_F(KeyRouterUnderX11Test, WhenAWindowGetsTheFocusTheServerSaysWhichKeysAreDown)
{
    struct Case {
        const char* name;
        bool downAtFocus;
        std::size_t runs; // of the press before and the one after
    };
    const Case cases[] = {
        {"released elsewhere", false, 2},
        {"still down, repeated as XKB repeats", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window_.performed.clear();
        const quint64 start = serverTime;
        serverTime += 5000;
        deliverX11(window_, QEvent::KeyPress, shiftR, start);
        KeyRepeatTracker::KeySet down;
        down[shiftR.scanCode] = c.downAtFocus;
        serverKeysDown_ = down;
        nativeEvent(XCB_FOCUS_IN);
        // No release came: the press is a new one or a repeat.
        const quint64 next = start + 700;
        deliverX11(window_, QEvent::KeyPress, shiftR, next);
        deliverX11(window_, QEvent::KeyRelease, shiftR, next + 100);
        EXPECT_EQ(window_.performed, std::vector<EditorCommand>(c.runs, EditorCommand::reverse));
    }
    serverKeysDown_.reset();
}

} // namespace
} // namespace zorv
