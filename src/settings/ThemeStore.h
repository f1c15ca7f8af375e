#pragma once

#include "settings/AudioEditorTheme.h"
#include "settings/ThemeEntry.h"

#include "platform/observation/Observation.h"

#include <QColor>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QPalette;

namespace zorv {

namespace platform {
class NotificationCenter;
class UserDefaults;
} // namespace platform

class PaletteAppearanceWatcher;

// The themes a user can choose from and the choice: the themes that come
// with the application (Qt resources), the user's theme files, and an
// automatic entry that follows the system's light or dark appearance. The
// choice is kept under "theme" in the user defaults. Every change is posted
// as "ZorvThemeDidChange" with the store as object; views that read the
// store through observation are also told. Main thread only.
class ThemeStore final {
public:
    using Entry = ThemeEntry;

    static constexpr std::string_view didChange = "ZorvThemeDidChange";
    static constexpr std::string_view defaultsKey = "theme";
    static constexpr std::string_view automaticID = "auto";
    static constexpr std::string_view darkID = "bundled.Theme.00.Dark.json";
    static constexpr std::string_view lightID = "bundled.Theme.01.Light.json";
    // Inside the user's data folder.
    static constexpr std::string_view userFolderName = "Zorv Vired/Zorv Audio Editor/Themes";

    enum class Appearance { light, dark };

    struct Locations {
        // The folder of the user's theme files; none when the user has no
        // data folder (only the bundled themes are offered then).
        std::optional<std::filesystem::path> userFolder;
        // The folder whose "Theme.*.json" files are the bundled themes.
        QString resourceFolder = QStringLiteral(":/themes");
    };

    // A started store: it has read every theme, checked the stored choice
    // (a choice whose theme is gone becomes "auto" and the stored key is
    // removed) and watches the application palette. Starting posts didChange.
    static std::unique_ptr<ThemeStore> create(platform::UserDefaults& defaults,
        platform::NotificationCenter& notifications, Locations locations, bool systemIsDark);
    ~ThemeStore();
    ThemeStore(const ThemeStore&) = delete;
    ThemeStore& operator=(const ThemeStore&) = delete;

    // The process's store over the standard defaults, the shared center, the
    // standard folders and the application palette. The application creates
    // it at start-up with createShared(); shared() creates it on first use
    // otherwise. It is reachable through shared() while it starts, so an
    // observer of its first notifications may use it.
    static ThemeStore& createShared();
    static ThemeStore& shared();

    // "<data folder>/Zorv Vired/Zorv Audio Editor/Themes", the data folder
    // being the first generic data location ($XDG_DATA_HOME); none when
    // there is none.
    static std::optional<std::filesystem::path> standardUserFolder();

    // Whether a palette looks dark: its window colour is less than half light.
    static bool isDark(const QPalette& palette);

    // The themes read from files: the bundled ones, then the user's. Observed.
    const std::vector<Entry>& files() const { return files_.get(); }
    // Whether the system looks dark. Observed.
    bool systemIsDark() const { return systemIsDark_.get(); }
    // The chosen entry's id. Observed.
    const std::string& selectedID() const { return selectedID_.get(); }

    // Stores the choice (observers hear of it only when it differs), writes it
    // under "theme" and posts didChange, even when it is the same id again.
    void setSelectedID(std::string id);

    // The automatic entry, then files().
    std::vector<Entry> entries() const;
    // The entry in force: for "auto" the bundled dark or light entry itself,
    // as the system looks; else file(selectedID()). None when no theme file
    // could be read at all.
    std::optional<Entry> current() const;
    // current()'s theme, or AudioEditorTheme::standard() when there is none:
    // what every view draws with.
    AudioEditorTheme currentTheme() const;
    // Dark when the current theme's topbar_bg has a luminance below 0.5.
    Appearance appearance() const;
    // The current theme's topbar_bg, opaque, for window backgrounds.
    QColor topbarBackground() const;

    // The entry of files() with this id, else the bundled dark theme, else
    // the first file, else none.
    std::optional<Entry> file(std::string_view id) const;

    // Reads every theme file again and posts didChange.
    void reload();

    // Writes the current theme to a new user file "<name> copy.json" (or
    // "<name> copy <n>.json" for the first n from 2 that is free), reloads
    // and selects it. Returns the written file, or none when nothing was
    // written (no current theme, no user folder, a write that failed).
    std::optional<std::filesystem::path> exportCurrent();

    // The system appearance changed (the application's palette, read on the
    // main thread). Posts didChange only when it flips between light and dark
    // while "auto" is selected.
    void systemAppearanceChanged(bool isDark);

    // Reads a theme file (or a ":/" resource); none when it is no theme.
    static std::optional<Entry> load(const std::filesystem::path& location, Entry::Source source);

private:
    ThemeStore(platform::UserDefaults& defaults, platform::NotificationCenter& notifications,
        Locations locations, bool systemIsDark);
    void start();
    std::vector<Entry> readBundled() const;
    std::vector<Entry> readUserFolder() const;
    std::optional<std::filesystem::path> writeExport(const Entry& entry) const;
    void postDidChange();

    platform::UserDefaults& defaults_;
    platform::NotificationCenter& notifications_;
    const Locations locations_;

    platform::Observable<std::vector<Entry>> files_;
    platform::Observable<bool> systemIsDark_;
    std::unique_ptr<PaletteAppearanceWatcher> appearanceObservation_;
    platform::Observable<std::string> selectedID_;
};

} // namespace zorv
