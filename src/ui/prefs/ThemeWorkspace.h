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
    // The user's themes folder; none when the user has no data folder.
    std::function<std::optional<std::filesystem::path>()> themesFolder;
    std::function<void(const std::filesystem::path& folder)> openFolder;
    std::function<void(const std::filesystem::path& file)> revealFile;

    // The standard themes folder (the one the shared theme store reads),
    // opened in the desktop's file manager. A file is shown by opening the
    // folder that holds it: the desktop offers no portable way to select it.
    static ThemeWorkspace desktop();

    // "Show Themes Folder": creates the folder (and any missing above it; a
    // failure is ignored) and opens it. Nothing without a data folder.
    void showThemesFolder() const;
    // "Save as Theme File": writes the current theme into a new file of the
    // user's and shows it; nothing more when nothing was written.
    void saveAsThemeFile(ThemeStore& themes) const;
};

} // namespace ui
} // namespace zorv
