#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct xcb_connection_t;

namespace zorv {

// A compiled XKB keymap, used to learn what a key types without Shift. Qt's
// key events carry only the character of the level actually pressed, so
// Shift+= arrives as "+"; the keymap turns it back into "=".
//
// Safe to use from any thread once compiled (lookups only read the keymap).
class KeyboardLayout {
public:
    // XKB rule names; an empty field takes xkbcommon's default (which follows
    // the XKB_DEFAULT_* environment variables).
    struct Names {
        std::string rules;
        std::string model;
        std::string layout;
        std::string variant;
        std::string options;
    };

    ~KeyboardLayout();
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    // The keymap of these names; none when xkbcommon cannot compile it (no
    // keyboard data installed, an unknown layout). Needs no display.
    static std::unique_ptr<KeyboardLayout> compile(const Names& names);

    // The keymap an X server has now for its core keyboard; none when the
    // server has no XKB extension or the keymap cannot be read.
    static std::unique_ptr<KeyboardLayout> fromX11(xcb_connection_t* connection);

    // The text of a keysym (UTF-8); empty for keysyms that type nothing (F5,
    // dead keys, modifiers).
    static std::string keysymText(std::uint32_t keysym);

    // What a key types without Shift, given the XKB keycode of a press, the
    // keysym it produced and the layout group it was typed in (on X11 bits
    // 13-14 of the event's state). The keysym is looked up on that key in that
    // group to learn which level was used, then Shift is taken off the
    // modifiers that select that level, so AltGr and Caps Lock stay applied.
    // None when that group does not have that keysym on that key: the press
    // came from another keymap, so this one cannot say.
    std::optional<std::string> charactersWithoutShift(std::uint32_t keycode, std::uint32_t keysym,
                                                      std::uint32_t group) const;

private:
    struct Impl;
    explicit KeyboardLayout(std::unique_ptr<Impl> impl);
    // A keymap context, quiet on standard error; none when it cannot be made.
    static std::unique_ptr<Impl> newImpl();
    // The layout over impl's keymap; none when there is no keymap.
    static std::unique_ptr<KeyboardLayout> withKeymap(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace zorv
