#pragma once

#include <cstdint>
#include <string>

class QKeyEvent;

namespace zorv {

class KeyboardLayout;

// What shortcut matching needs to know of one key-down event. The two
// character texts are UTF-8 and may be empty (a key that types nothing).
struct KeyPress {
    // The Qt key (QKeyEvent::key()); the named keys are recognised by it.
    int qtKey = 0;
    // What the key types with no modifier applied: Ctrl, Alt, Meta and Shift
    // taken away, so Ctrl+A gives "a" and Shift+= gives "=" (US layout).
    // AltGr, Caps Lock and Num Lock are not shortcut modifiers on this
    // desktop: they choose the character and stay applied.
    std::string characters;
    // What the key types with the press's Shift state but no other modifier:
    // Shift+= gives "+" (US layout). Only consulted when Shift is held.
    std::string charactersWithShift;
    // The press's modifiers in Shortcut's bit layout, not yet masked.
    std::uint64_t modifierFlags = 0;

    // The key press of a Qt key event. The event's own character is its
    // keysym (or, without one, its Qt key code); taking Shift back off needs
    // the keymap the key was typed with, in the group it was typed in, so
    // without a keymap (or when it does not know the event's key) a shifted
    // press keeps its shifted character.
    static KeyPress fromKeyEvent(const QKeyEvent& event, const KeyboardLayout* layout);
    // The same with the session's keymap (SessionKeymap::current()).
    static KeyPress fromKeyEvent(const QKeyEvent& event);
};

} // namespace zorv
