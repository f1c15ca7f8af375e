#pragma once

#include <QKeySequence>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zorv {

struct KeyPress;

// One key combination: the key's name and the modifier keys held with it.
//
// `key` is a special key's name ("space", "delete", "return", …; see
// SpecialKey) or the one character the key types with no modifier applied,
// lower-cased ("s", "1", "=", "é"). `modifiers` holds Shift, Ctrl, Alt and
// Meta (Super) as the flag bits of the stored form, so that shortcuts saved
// anywhere read back the same.
struct Shortcut {
    std::string key;
    std::uint64_t modifiers = 0;

    static constexpr std::uint64_t shift = 0x20000;
    static constexpr std::uint64_t meta = 0x40000;
    static constexpr std::uint64_t alt = 0x80000;
    static constexpr std::uint64_t ctrl = 0x100000;
    // Set on key presses from the numeric keypad; never part of a shortcut.
    static constexpr std::uint64_t numericPad = 0x200000;
    // The four bits a shortcut keeps; everything else a key press carries
    // (keypad, caps lock, device bits) is masked away.
    static constexpr std::uint64_t modifierMask = shift | meta | alt | ctrl;

    // The shortcut a key press names: the key's name with the press's
    // modifiers masked to the four bits. None when the press names no key
    // (no character, several characters, a control character, a function
    // key). This is what the shortcut recorder captures.
    static std::optional<Shortcut> named(const KeyPress& press);

    // The shortcuts a key press may stand for, best first (at most three, all
    // different): the named shortcut; with Shift held, the shifted character
    // without Shift (Shift+1 is also "!"); "=" for every "+" so far; and for
    // either delete key, the other one. Empty when the press names no key.
    static std::vector<Shortcut> candidates(const KeyPress& press);

    // How the shortcut is shown to the user, as Qt's menus show it:
    // "Ctrl+Shift+S", "Space", "Alt+Esc", "Meta+Ctrl+Alt+Shift+X".
    std::string displayString() const;

    // The shortcut for a menu item's key sequence; empty when the key is not
    // one character Qt can name.
    QKeySequence keySequence() const;

    // The modifier bits of Qt's modifiers (Keypad becomes numericPad) and back.
    static std::uint64_t modifiersFromQt(Qt::KeyboardModifiers modifiers);
    static Qt::KeyboardModifiers qtModifiers(std::uint64_t modifiers);

    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

} // namespace zorv

template <>
struct std::hash<zorv::Shortcut> {
    std::size_t operator()(const zorv::Shortcut& shortcut) const noexcept
    {
        const std::size_t h = std::hash<std::string>{}(shortcut.key);
        return h ^ (std::hash<std::uint64_t>{}(shortcut.modifiers) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
};
