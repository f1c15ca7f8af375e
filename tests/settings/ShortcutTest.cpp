/*
 * Checks both directions of the shortcut mapping. A key press becomes an ordered list of candidate
 * shortcuts, of which named() takes the first; a shortcut becomes display text, a Qt key sequence
 * and Qt modifiers. Most tests walk a table of inputs and expected values, and they share no
 * state, so they can run in any order.
 */
#include "settings/KeyPress.h"
#include "settings/Shortcut.h"

#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace zorv;

namespace {

constexpr std::uint64_t S = Shortcut::shift;
constexpr std::uint64_t M = Shortcut::meta; // Meta
constexpr std::uint64_t A = Shortcut::alt;  // Alt
constexpr std::uint64_t C = Shortcut::ctrl; // Ctrl
// Bits a key press may carry that must not reach a shortcut. The keypad bit is dropped from
// candidates in the same way.
constexpr std::uint64_t capsLock = 0x10000;
constexpr std::uint64_t function = 0x800000;

// The press lists the Qt key, the text typed without Shift, the text typed with it, and the
// modifiers. An empty expected list means the press can never match a shortcut.
struct CandidateCase {
    const char* what;
    KeyPress press;
    std::vector<Shortcut> expected;
};

} // namespace

TEST(Shortcut, CandidatesOfKeyPresses)
{
    // Ctrl+Shift+= is tried first as the unshifted "=" with both modifiers, then as the typed "+"
    // with Shift used up, then as "=" because plus and equals stand in for each other. For Shift+S
    // the typed "S" lower-cases to "s", the key's own name, so no second candidate appears.
    const std::vector<CandidateCase> cases{
        {"Shift+S lower-cases to its own name: one candidate", {Qt::Key_S, "s", "S", S}, {{"s", S}}},
        {"Ctrl+Shift+= (US)", {Qt::Key_Plus, "=", "+", S | C}, {{"=", S | C}, {"+", C}, {"=", C}}},
        {"Shift+1 (US) is also \"!\" without Shift", {Qt::Key_Exclam, "1", "!", S}, {{"1", S}, {"!", 0}}},
        {"keypad plus", {Qt::Key_Plus, "+", "+", Shortcut::numericPad}, {{"+", 0}, {"=", 0}}},
        {"Meta+A has the control bit", {Qt::Key_A, "a", "a", M}, {{"a", M}}},
        {"Backspace", {Qt::Key_Backspace, "\b", "\b", 0}, {{"delete", 0}, {"forwardDelete", 0}}},
        {"Shift+Backspace keeps Shift on both", {Qt::Key_Backspace, "\b", "\b", S}, {{"delete", S}, {"forwardDelete", S}}},
        {"Delete with function and keypad bits", {Qt::Key_Delete, "\x7f", "\x7f", function | Shortcut::numericPad | C},
         {{"forwardDelete", C}, {"delete", C}}},
        {"Escape is named before its control character is looked at", {Qt::Key_Escape, "\x1b", "\x1b", A}, {{"escape", A}}},
        {"Enter and Return are both return", {Qt::Key_Enter, "\r", "\r", Shortcut::numericPad}, {{"return", 0}}},
        {"Shift+Tab arrives as Backtab", {Qt::Key_Backtab, "\t", "\t", S}, {{"tab", S}}},
        {"caps lock never shows", {Qt::Key_A, "A", "A", capsLock | C}, {{"a", C}}},
        {"a character outside Latin-1", {0xC9, "\u00C9", "\u00C9", 0}, {{"\u00E9", 0}}},
        {"one grapheme of two scalars", {0, "e\u0301", "E\u0301", 0}, {{"e\u0301", 0}}},
        {"a shifted control character adds nothing", {Qt::Key_2, "2", "\x1f", S}, {{"2", S}}},
        {"F5 types nothing", {Qt::Key_F5, "", "", 0}, {}},
        {"the function-key range", {0, "\uF708", "\uF708", 0}, {}},
        {"two characters", {0, "ab", "ab", 0}, {}},
        {"a control character", {0, "\x01", "\x01", C}, {}},
    };
    // Comparing the whole vectors checks order as well as content, and order matters because the
    // first candidate is the shortcut's name.
    for (const CandidateCase& c : cases)
        EXPECT_EQ(Shortcut::candidates(c.press), c.expected) << c.what;
}

TEST(Shortcut, NamedIsTheFirstCandidate)
{
    // The same press has three candidates in the table above. The first is taken, without the caps
    // lock bit.
    EXPECT_EQ(Shortcut::named({Qt::Key_Plus, "=", "+", S | C | capsLock}), (Shortcut{"=", S | C}));
    EXPECT_EQ(Shortcut::named({Qt::Key_Escape, "\x1b", "\x1b", 0}), (Shortcut{"escape", 0}));
    // With no candidates there is nothing to name, even when a modifier is down.
    EXPECT_EQ(Shortcut::named({Qt::Key_F5, "", "", C}), std::nullopt);
}

TEST(Shortcut, EqualityComparesTheWholeValueWithoutNormalising)
{
    // Lower-casing happens when a key press is read, not here. A shortcut stored as "S" therefore
    // stays different from "s".
    EXPECT_NE((Shortcut{"S", C}), (Shortcut{"s", C}));
    EXPECT_NE((Shortcut{"s", C}), (Shortcut{"s", C | S}));
    EXPECT_EQ((Shortcut{"s", C}), (Shortcut{"s", C}));
    // The four values differ in key case or in modifiers alone, so a hash or equality that ignored
    // either would leave fewer than four.
    const std::unordered_set<Shortcut> set{{"s", C}, {"s", S}, {"s", 0}, {"S", C}};
    EXPECT_EQ(set.size(), 4u);
    EXPECT_TRUE(set.contains({"s", S}));
}

TEST(Shortcut, DisplayStringIsTheDesktopsText)
{
    // Modifiers read Meta, Ctrl, Alt, Shift, whatever order the bits were combined in. Note the
    // two deletes: "delete" is the Backspace key and "forwardDelete" is Del. Upper-casing may
    // lengthen the text, as one sharp s becomes "SS".
    const std::vector<std::pair<Shortcut, std::string>> cases{
        {{"s", S | C}, "Ctrl+Shift+S"},
        {{"x", M | A | S | C}, "Meta+Ctrl+Alt+Shift+X"},
        {{"space", 0}, "Space"},
        {{"escape", A}, "Alt+Esc"},
        {{"return", C}, "Ctrl+Return"},
        {{"=", C}, "Ctrl+="},
        {{"+", C}, "Ctrl++"},
        {{"delete", 0}, "Backspace"},
        {{"forwardDelete", S}, "Shift+Del"},
        {{"pageDown", 0}, "PgDown"},
        {{"\u00E9", 0}, "\u00C9"},
        {{"\u00DF", 0}, "SS"}, // full upper-casing
        {{"1", M}, "Meta+1"},
    };
    for (const auto& [shortcut, text] : cases)
        EXPECT_EQ(shortcut.displayString(), text) << shortcut.key;
}

// A tooltip and the menu item beside it must read the same.
TEST(Shortcut, DisplayStringMatchesTheMenuText)
{
    const std::vector<Shortcut> shortcuts{
        {"s", S | C}, {"x", M | A | S | C}, {"space", 0}, {"escape", A}, {"delete", 0}, {"forwardDelete", C},
        {"return", C}, {"tab", S}, {"home", 0}, {"end", 0}, {"pageUp", 0}, {"pageDown", A}, {"left", 0},
        {"right", 0}, {"up", S}, {"down", C}, {"=", C}, {"1", 0}, {"\u00E9", 0},
    };
    // Qt's native text serves as the expected value, so this holds on a desktop with other key
    // names, where the fixed strings above might not.
    for (const Shortcut& shortcut : shortcuts)
        EXPECT_EQ(shortcut.displayString(), shortcut.keySequence().toString(QKeySequence::NativeText).toStdString())
            << shortcut.key;
}

TEST(Shortcut, KeySequenceForMenus)
{
    // Qt's letter codes have no case, so "a" maps to Key_A without implying Shift. Shift appears
    // only when its bit is set.
    EXPECT_EQ((Shortcut{"a", C}).keySequence(), QKeySequence(Qt::CTRL | Qt::Key_A));
    EXPECT_EQ((Shortcut{"s", S | C}).keySequence(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    EXPECT_EQ((Shortcut{"e", A}).keySequence(), QKeySequence(Qt::ALT | Qt::Key_E));
    EXPECT_EQ((Shortcut{"a", M}).keySequence(), QKeySequence(Qt::META | Qt::Key_A));
    EXPECT_EQ((Shortcut{"delete", 0}).keySequence(), QKeySequence(Qt::Key_Backspace));
    EXPECT_EQ((Shortcut{"forwardDelete", 0}).keySequence(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ((Shortcut{"return", C}).keySequence(), QKeySequence(Qt::CTRL | Qt::Key_Return));
    EXPECT_EQ((Shortcut{"space", 0}).keySequence(), QKeySequence(Qt::Key_Space));
    EXPECT_EQ((Shortcut{"=", C}).keySequence(), QKeySequence(Qt::CTRL | Qt::Key_Equal));
    EXPECT_EQ((Shortcut{"\u00E9", 0}).keySequence(), QKeySequence(Qt::Key_Eacute));
    // A key Qt cannot name as one key code has no menu shortcut.
    EXPECT_TRUE((Shortcut{"e\u0301", 0}).keySequence().isEmpty());
    // An empty key gives an empty sequence, not one made of Ctrl alone.
    EXPECT_TRUE((Shortcut{"", C}).keySequence().isEmpty());
}

TEST(Shortcut, ModifierBitsAndQtModifiersCorrespond)
{
    // Each modifier is checked by itself first. If two were swapped in both directions, the round
    // trip below would still pass.
    EXPECT_EQ(Shortcut::modifiersFromQt(Qt::ControlModifier), C);
    EXPECT_EQ(Shortcut::modifiersFromQt(Qt::AltModifier), A);
    EXPECT_EQ(Shortcut::modifiersFromQt(Qt::MetaModifier), M);
    EXPECT_EQ(Shortcut::modifiersFromQt(Qt::ShiftModifier | Qt::KeypadModifier), S | Shortcut::numericPad);
    for (std::uint64_t bits : {std::uint64_t(0), S, M, A, C, S | C, M | A | S | C})
        EXPECT_EQ(Shortcut::modifiersFromQt(Shortcut::qtModifiers(bits)), bits);
}
