#pragma once

#include "settings/PreferencesTab.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace zorv {

class RecentDocuments;

// What the windows and the menu bar ask of the application as a whole.
// Implemented by AppDelegate; tests give their own. Main thread only.
class ShellActions {
public:
    virtual ~ShellActions() = default;

    // Opens each file as a document (an open one comes to the front); a file
    // that cannot be read is reported in an alert and opens nothing.
    virtual void openFiles(const std::vector<std::filesystem::path>& files) = 0;
    // Opens a file chosen in Open Recent as openFiles does; the application
    // also tells the person when the file's disk does not answer, the read
    // waiting for it.
    virtual void openRecent(const std::filesystem::path& file) { openFiles({file}); }
    // The open panel for audio files.
    virtual void runOpenPanel() = 0;
    virtual void showAbout() = 0;
    virtual void showPreferences(std::optional<PreferencesTab> tab) = 0;
    virtual void quit() = 0;
    virtual RecentDocuments& recentDocuments() = 0;
};

} // namespace zorv
