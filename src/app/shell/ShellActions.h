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

    // Opens each file as a document (an open one comes to the front),
    // however it came (the command line, a later start, a drop, the Open
    // panel, Open Recent); a file that cannot be read is reported in an alert
    // and opens nothing. The application tells the person when a file's disk
    // does not answer, its read waiting for it.
    virtual void openFiles(const std::vector<std::filesystem::path>& files) = 0;
    // The open panel for audio files.
    virtual void runOpenPanel() = 0;
    virtual void showAbout() = 0;
    virtual void showPreferences(std::optional<PreferencesTab> tab) = 0;
    virtual void quit() = 0;
    virtual RecentDocuments& recentDocuments() = 0;
};

} // namespace zorv
