#include "settings/EditorCommand.h"
#include "settings/KeyPress.h"
#include "settings/KeyboardLayout.h"
#include "settings/SessionKeymap.h"
#include "settings/Shortcut.h"

#include "SettingsTestSupport.h"

#include <QKeyEvent>

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <optional>
#include <string_view>

using namespace zorv;

namespace {

constexpr std::uint64_t S = Shortcut::shift;
constexpr std::uint64_t M = Shortcut::meta;
constexpr std::uint64_t C = Shortcut::ctrl;

// XKB keycodes (evdev) of the keys used below.
namespace keycode {
constexpr quint32 escape = 9, one = 10, two = 11, seven = 16, equal = 21, backspace = 22, tab = 23,
                  q_us_a_fr = 24, w_us_z_fr = 25, y_us_z_de = 29, ret = 36, a = 38, s = 39, z_us_w_fr = 52,
                  f5 = 71, kpAdd = 86, kpEnter = 104, del = 119;
}

// A key press as the xcb platform delivers it: the XKB keycode as the native
// scan code, the keysym as the native virtual key and the X11 state (with the
// layout group in bits 13-14) as the native modifiers.
QKeyEvent keyEvent(int qtKey, Qt::KeyboardModifiers modifiers, quint32 xkbKeycode, quint32 keysym, quint32 group = 0)
{
    quint32 state = group << 13;
    if (modifiers & Qt::ShiftModifier)
        state |= 0x1;
    if (modifiers & Qt::ControlModifier)
        state |= 0x4;
    return QKeyEvent(QEvent::KeyPress, qtKey, modifiers, xkbKeycode, keysym, state);
}

std::unique_ptr<KeyboardLayout> layout(const char* names)
{
    return KeyboardLayout::compile({"evdev", "pc105", names, "", ""});
}

struct EventCase {
    const char* what;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    quint32 xkbKeycode;
    quint32 keysym;
    std::vector<Shortcut> expected;
};

void expectCandidates(const std::vector<EventCase>& cases, const KeyboardLayout* keyboard, quint32 group = 0)
{
    for (const EventCase& c : cases) {
        const QKeyEvent event = keyEvent(c.qtKey, c.modifiers, c.xkbKeycode, c.keysym, group);
        EXPECT_EQ(Shortcut::candidates(KeyPress::fromKeyEvent(event, keyboard)), c.expected) << c.what;
    }
}

} // namespace

TEST(KeyPress, CandidatesOfKeyEventsOnAUsLayout)
{
    const auto us = layout("us");
    ASSERT_NE(us, nullptr) << "xkbcommon could not compile the \"us\" keymap";
    const std::vector<EventCase> cases{
        {"Backspace", Qt::Key_Backspace, {}, keycode::backspace, XKB_KEY_BackSpace, {{"delete", 0}, {"forwardDelete", 0}}},
        {"Delete", Qt::Key_Delete, {}, keycode::del, XKB_KEY_Delete, {{"forwardDelete", 0}, {"delete", 0}}},
        {"Return", Qt::Key_Return, {}, keycode::ret, XKB_KEY_Return, {{"return", 0}}},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, keycode::kpEnter, XKB_KEY_KP_Enter, {{"return", 0}}},
        {"Shift+S", Qt::Key_S, Qt::ShiftModifier, keycode::s, XKB_KEY_S, {{"s", S}}},
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, keycode::a, XKB_KEY_a, {{"a", C}}},
        {"Meta+A", Qt::Key_A, Qt::MetaModifier, keycode::a, XKB_KEY_a, {{"a", M}}},
        {"Ctrl+Shift+=", Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, keycode::equal, XKB_KEY_plus,
         {{"=", S | C}, {"+", C}, {"=", C}}},
        {"Shift+1", Qt::Key_Exclam, Qt::ShiftModifier, keycode::one, XKB_KEY_exclam, {{"1", S}, {"!", 0}}},
        {"keypad plus", Qt::Key_Plus, Qt::KeypadModifier, keycode::kpAdd, XKB_KEY_KP_Add, {{"+", 0}, {"=", 0}}},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, keycode::tab, XKB_KEY_ISO_Left_Tab, {{"tab", S}}},
        {"caps lock on, a", Qt::Key_A, {}, keycode::a, XKB_KEY_A, {{"a", 0}}},
        {"caps lock on, Shift+S", Qt::Key_S, Qt::ShiftModifier, keycode::s, XKB_KEY_s, {{"s", S}}},
        {"F5", Qt::Key_F5, {}, keycode::f5, XKB_KEY_F5, {}},
        {"Ctrl+F5", Qt::Key_F5, Qt::ControlModifier, keycode::f5, XKB_KEY_F5, {}},
        {"Escape", Qt::Key_Escape, {}, keycode::escape, XKB_KEY_Escape, {{"escape", 0}}},
    };
    expectCandidates(cases, us.get());
}

TEST(KeyPress, ShiftIsTakenOffInTheLayoutTheKeyCameFrom)
{
    const auto de = layout("de");
    const auto usAndDe = layout("us,de");
    ASSERT_NE(de, nullptr);
    ASSERT_NE(usAndDe, nullptr);
    // German: Shift+7 types "/".
    expectCandidates({{"de Shift+7", Qt::Key_Slash, Qt::ShiftModifier, keycode::seven, XKB_KEY_slash, {{"7", S}, {"/", 0}}}},
                     de.get());
    // With two layouts the press's group tells which one is active.
    expectCandidates({{"us,de Shift+Y", Qt::Key_Y, Qt::ShiftModifier, keycode::y_us_z_de, XKB_KEY_Y, {{"y", S}}}},
                     usAndDe.get(), 0);
    expectCandidates({{"us,de Shift+Z", Qt::Key_Z, Qt::ShiftModifier, keycode::y_us_z_de, XKB_KEY_Z, {{"z", S}}},
                      {"us,de Shift+7", Qt::Key_Slash, Qt::ShiftModifier, keycode::seven, XKB_KEY_slash, {{"7", S}, {"/", 0}}}},
                     usAndDe.get(), 1);
}

TEST(KeyPress, AKeymapThatDoesNotKnowTheKeyKeepsTheTypedCharacter)
{
    const auto us = layout("us");
    ASSERT_NE(us, nullptr);
    // A German "?" (Shift+ß) on the key that is "-" in the US layout: the US
    // keymap cannot say what it types without Shift.
    expectCandidates({{"foreign Shift+?", Qt::Key_Question, Qt::ShiftModifier, 20, XKB_KEY_question, {{"?", S}}}}, us.get());
}

// Without a keymap or native key codes (a Qt platform other than xcb, a
// synthesized event) the Qt key code is all there is.
TEST(KeyPress, WithoutAKeymapQtKeyCodesAreUsed)
{
    const std::vector<EventCase> cases{
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, 0, 0, {{"a", C}}},
        {"Backspace", Qt::Key_Backspace, {}, 0, 0, {{"delete", 0}, {"forwardDelete", 0}}},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 0, 0, {{"return", 0}}},
        {"F5", Qt::Key_F5, {}, 0, 0, {}},
        {"E acute", Qt::Key_Eacute, {}, 0, 0, {{"\u00E9", 0}}},
        // The shifted character is all Qt reports; "=" still follows "+".
        {"Ctrl+Shift+=", Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 0, 0, {{"+", S | C}, {"=", S | C}}},
    };
    expectCandidates(cases, nullptr);

    const auto us = layout("us");
    ASSERT_NE(us, nullptr);
    expectCandidates(cases, us.get());
}

TEST(KeyboardLayout, AnUnknownLayoutDoesNotCompile)
{
    EXPECT_EQ(KeyboardLayout::compile({"evdev", "pc105", "no-such-layout", "", ""}), nullptr);
}

namespace {

// The command a key press runs with the default shortcuts: the first command,
// in declaration order, whose shortcut is the press's first candidate that
// any command has.
std::optional<std::string_view> commandOf(const QKeyEvent& event)
{
    for (const Shortcut& candidate : Shortcut::candidates(KeyPress::fromKeyEvent(event)))
        for (const EditorCommand command : EditorCommand::allCases())
            if (command.defaultShortcut() == candidate)
                return command.rawValue();
    return std::nullopt;
}

// Key presses are read with this keymap while it lives.
class ScopedSessionKeymap {
public:
    explicit ScopedSessionKeymap(const KeyboardLayout* keymap)
        : previous_(SessionKeymap::setSource([keymap] { return keymap; }))
    {
    }
    ~ScopedSessionKeymap() { SessionKeymap::setSource(previous_); }

private:
    SessionKeymap::Source previous_;
};

struct TypedKey {
    const char* what;
    Qt::KeyboardModifiers modifiers;
    quint32 xkbKeycode;
    quint32 keysym; // what the key types with those modifiers in that layout
    std::optional<std::string_view> command;
};

struct SessionCase {
    const char* layout;
    quint32 group;
    std::vector<TypedKey> keys;
};

} // namespace

// Keys as a person types them on the session's keyboard, through the keymap
// the session reports (the one the key router reads presses with).
TEST(KeyPress, TypedKeysRunTheirCommandsOnTheSessionsLayout)
{
    constexpr auto none = Qt::NoModifier;
    constexpr auto shift = Qt::ShiftModifier;
    constexpr auto ctrl = Qt::ControlModifier;
    constexpr auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const std::vector<TypedKey> us{
        {"1", none, keycode::one, XKB_KEY_1, "goToStart"},
        {"2", none, keycode::two, XKB_KEY_2, "goToEnd"},
        {"Ctrl+1", ctrl, keycode::one, XKB_KEY_1, "zoomIn"},
        {"Ctrl+2", ctrl, keycode::two, XKB_KEY_2, "zoomOut"},
        {"Ctrl+Z", ctrl, keycode::z_us_w_fr, XKB_KEY_z, "undo"},
    };
    // AZERTY: the digits are Shift with the &, é, … keys.
    const std::vector<TypedKey> fr{
        {"1 (Shift+&)", shift, keycode::one, XKB_KEY_1, "goToStart"},
        {"2 (Shift+é)", shift, keycode::two, XKB_KEY_2, "goToEnd"},
        {"Ctrl+1 (Ctrl+Shift+&)", ctrlShift, keycode::one, XKB_KEY_1, "zoomIn"},
        {"Ctrl+2 (Ctrl+Shift+é)", ctrlShift, keycode::two, XKB_KEY_2, "zoomOut"},
        {"&", none, keycode::one, XKB_KEY_ampersand, std::nullopt},
        {"Ctrl+Z", ctrl, keycode::w_us_z_fr, XKB_KEY_z, "undo"},
        {"A", none, keycode::q_us_a_fr, XKB_KEY_a, "zoomFit"},
    };
    const std::vector<TypedKey> de{
        {"1", none, keycode::one, XKB_KEY_1, "goToStart"},
        {"Ctrl+2", ctrl, keycode::two, XKB_KEY_2, "zoomOut"},
        {"Ctrl+Z", ctrl, keycode::y_us_z_de, XKB_KEY_z, "undo"},
        {"Ctrl+Shift+Z", ctrlShift, keycode::y_us_z_de, XKB_KEY_Z, "redo"},
    };
    const std::vector<SessionCase> sessions{
        {"us", 0, us}, {"fr", 0, fr}, {"de", 0, de}, {"us,fr", 0, us}, {"us,fr", 1, fr},
    };
    for (const SessionCase& session : sessions) {
        const auto keymap = layout(session.layout);
        ASSERT_NE(keymap, nullptr) << "xkbcommon could not compile \"" << session.layout << "\"";
        ScopedSessionKeymap scoped(keymap.get());
        for (const TypedKey& key : session.keys) {
            const QKeyEvent event = keyEvent(Qt::Key_unknown, key.modifiers, key.xkbKeycode, key.keysym, session.group);
            EXPECT_EQ(commandOf(event), key.command)
                << session.layout << " (group " << session.group << "): " << key.what;
        }
    }
}
