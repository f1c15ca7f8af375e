#pragma once

#include <optional>
#include <string_view>

namespace zorv {

// The keys a shortcut names by a word instead of by the character they type
// ("space", "escape", "delete", "forwardDelete", "return", "tab", "home",
// "end", "pageUp", "pageDown", "left", "right", "up", "down"). Several Qt keys
// share a name: Return and the keypad's Enter are both "return", Tab and
// Shift+Tab (Qt's Backtab) are both "tab". Backspace is "delete" and the
// Delete key "forwardDelete", which is what the stored names mean.
struct SpecialKey {
    std::string_view name;
    // How the key is written on this desktop, as Qt's menus write it.
    std::string_view displayText;
    // The Qt key a menu shortcut uses for it.
    int qtKey;

    // The entry for a Qt key (QKeyEvent::key()), if it is one of them.
    static std::optional<SpecialKey> forQtKey(int qtKey);
    // The entry with this name, if there is one.
    static std::optional<SpecialKey> named(std::string_view name);
};

} // namespace zorv
