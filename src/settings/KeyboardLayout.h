#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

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

    // The user's configured layout, compiled once on first use: the
    // XKB_DEFAULT_* environment when it names a layout, else the system's
    // keyboard configuration file, else xkbcommon's default. Null when none
    // compiles; callers then do without.
    static const KeyboardLayout* system();

    // The names in a keyboard configuration file of the /etc/default/keyboard
    // kind (XKBMODEL=, XKBLAYOUT=, XKBVARIANT=, XKBOPTIONS=, quoted or not);
    // none when the file cannot be read or names no layout.
    static std::optional<Names> readKeyboardFile(const std::filesystem::path& path);

    // The text of a keysym (UTF-8); empty for keysyms that type nothing (F5,
    // dead keys, modifiers).
    static std::string keysymText(std::uint32_t keysym);

    // What a key types without Shift, given the XKB keycode of a press and the
    // keysym it produced. The keysym is looked up on that key in every layout
    // (group) of the keymap to learn which layout and level were used, then
    // Shift is taken off the modifiers that select that level. None when the
    // keymap does not have that keysym on that key: it is not the layout the
    // press came from, so it cannot say.
    std::optional<std::string> charactersWithoutShift(std::uint32_t keycode, std::uint32_t keysym) const;

private:
    struct Impl;
    explicit KeyboardLayout(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace zorv
