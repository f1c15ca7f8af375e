#include "settings/KeyPress.h"
#include "settings/KeyboardLayout.h"
#include "settings/Shortcut.h"

#include "SettingsTestSupport.h"

#include <QKeyEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <fstream>

using namespace zorv;

namespace {

constexpr std::uint64_t S = Shortcut::shift;
constexpr std::uint64_t M = Shortcut::control;
constexpr std::uint64_t C = Shortcut::command;

// XKB keycodes (evdev) of the keys used below.
namespace keycode {
constexpr quint32 escape = 9, one = 10, seven = 16, equal = 21, backspace = 22, tab = 23, z_us_y_de = 29,
                  ret = 36, a = 38, s = 39, f5 = 71, kpAdd = 86, kpEnter = 104, del = 119;
}

// A key press as the xcb or Wayland platform delivers it: the XKB keycode as
// the native scan code, the keysym as the native virtual key.
QKeyEvent keyEvent(int qtKey, Qt::KeyboardModifiers modifiers, quint32 xkbKeycode, quint32 keysym)
{
    return QKeyEvent(QEvent::KeyPress, qtKey, modifiers, xkbKeycode, keysym, 0);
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

void expectCandidates(const std::vector<EventCase>& cases, const KeyboardLayout* keyboard)
{
    for (const EventCase& c : cases) {
        const QKeyEvent event = keyEvent(c.qtKey, c.modifiers, c.xkbKeycode, c.keysym);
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
    // With two layouts the press's keysym tells which one is active: "Z" sits
    // on the US "y" key only in the German layout.
    expectCandidates({{"us,de Shift+Z", Qt::Key_Z, Qt::ShiftModifier, keycode::z_us_y_de, XKB_KEY_Z, {{"z", S}}},
                      {"us,de Shift+Y", Qt::Key_Y, Qt::ShiftModifier, keycode::z_us_y_de, XKB_KEY_Y, {{"y", S}}}},
                     usAndDe.get());
}

TEST(KeyPress, AKeymapThatDoesNotKnowTheKeyKeepsTheTypedCharacter)
{
    const auto us = layout("us");
    ASSERT_NE(us, nullptr);
    // A German "?" (Shift+ß) on the key that is "-" in the US layout: the US
    // keymap cannot say what it types without Shift.
    expectCandidates({{"foreign Shift+?", Qt::Key_Question, Qt::ShiftModifier, 20, XKB_KEY_question, {{"?", S}}}}, us.get());
}

// Without a keymap or native key codes (another platform, a synthesized
// event) the Qt key code is all there is.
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

TEST(KeyboardLayout, ReadsTheSystemKeyboardFile)
{
    QTemporaryDir dir;
    const std::filesystem::path path = dir.path().toStdString() + "/keyboard";
    std::ofstream(path) << "# KEYBOARD CONFIGURATION FILE\n"
                           "XKBMODEL=\"pc105\"\n"
                           "XKBLAYOUT=\"de,us\"\n"
                           "XKBVARIANT='nodeadkeys,'\n"
                           "XKBOPTIONS=\"\"\n"
                           "BACKSPACE=\"guess\"\n";
    const auto names = KeyboardLayout::readKeyboardFile(path);
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ(names->model, "pc105");
    EXPECT_EQ(names->layout, "de,us");
    EXPECT_EQ(names->variant, "nodeadkeys,");
    EXPECT_EQ(names->options, "");
    EXPECT_NE(KeyboardLayout::compile(*names), nullptr);

    std::ofstream(path) << "XKBMODEL=pc105\n";
    EXPECT_EQ(KeyboardLayout::readKeyboardFile(path), std::nullopt) << "no layout named";
    EXPECT_EQ(KeyboardLayout::readKeyboardFile(path.string() + ".missing"), std::nullopt);
}

TEST(KeyboardLayout, AnUnknownLayoutDoesNotCompile)
{
    EXPECT_EQ(KeyboardLayout::compile({"evdev", "pc105", "no-such-layout", "", ""}), nullptr);
}
