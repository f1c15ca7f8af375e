#pragma once

#include "settings/AudioEditorTheme.h"

#include <filesystem>
#include <string>

namespace zorv {

// One selectable theme: the automatic entry, a theme that comes with the
// application, or a theme file of the user's.
struct ThemeEntry {
    // Where an entry comes from. Two user sources are equal when their
    // locations are.
    struct Source {
        enum class Kind { user, automatic, bundled };

        static Source user(std::filesystem::path location) { return {Kind::user, std::move(location)}; }
        static Source automatic() { return {Kind::automatic, {}}; }
        static Source bundled() { return {Kind::bundled, {}}; }

        Kind kind = Kind::automatic;
        // The file, for user sources only.
        std::filesystem::path location;

        friend bool operator==(const Source&, const Source&) = default;
    };

    // "auto", "bundled.<file name>" or "user.<file name>".
    std::string id;
    // The name the theme pane shows (UTF-8).
    std::string name;
    AudioEditorTheme theme;
    Source source;

    friend bool operator==(const ThemeEntry&, const ThemeEntry&) = default;
};

} // namespace zorv
