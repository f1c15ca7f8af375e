#pragma once

#include <filesystem>
#include <functional>
#include <optional>

namespace zorv {

class ThemeStore;

namespace ui {

// What the Theme pane's buttons ask of the desktop: where the user's theme
// files live, and showing a folder or a file in the file manager. Tests give
// their own.
struct ThemeWorkspace {
    using NotShown = std::function<void()>;

    // The user's themes folder; none when the user has no data folder.
    std::function<std::optional<std::filesystem::path>()> themesFolder;
    std::function<void(const std::filesystem::path& folder)> openFolder;
    // Shows the file; runs NotShown (then or later) when the desktop cannot.
    std::function<void(const std::filesystem::path& file, NotShown notShown)> revealFile;

    // The standard themes folder (the one the shared theme store reads),
    // opened in the desktop's file manager; a file is shown selected by the
    // file manager on the session bus.
    static ThemeWorkspace desktop();

    // "Show Themes Folder": creates the folder (and any missing above it; a
    // failure is ignored) and opens it. Nothing without a data folder.
    void showThemesFolder() const;
    // "Save as Theme File": writes the current theme into a new file of the
    // user's and shows it; where the desktop cannot show it, `notShown` gets
    // the file. Nothing more when nothing was written.
    void saveAsThemeFile(ThemeStore& themes,
                         std::function<void(const std::filesystem::path& file)> notShown) const;
};

} // namespace ui
} // namespace zorv
