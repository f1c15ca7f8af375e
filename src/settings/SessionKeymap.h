#pragma once

#include <functional>

namespace zorv {

class KeyboardLayout;

// The keymap of the running session, which key presses are read with. On X11
// it is the server's keymap, the one the person types on whatever a
// configuration file names: read on first use and again after the server
// announces a new keymap (setxkbmap, a layout switcher adding a layout). Other
// sessions have none here, and key presses are read from Qt's key codes.
// Main thread only.
class SessionKeymap {
public:
    using Source = std::function<const KeyboardLayout*()>;

    // The keymap to read the press being handled with; null when there is none.
    static const KeyboardLayout* current();

    // Replaces where current() comes from (tests give keymaps compiled from
    // layout names); an empty source restores the session's own. Returns the
    // source it replaced (empty for the session's own).
    static Source setSource(Source source);
};

} // namespace zorv
