#pragma once

// Stand-ins for the application around the shell's windows, for the shell tests.

#include "app/shell/RecentDocuments.h"
#include "app/shell/ShellActions.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <vector>

namespace zorv::test {

// Records what the windows and menus ask of the application.
class RecordingShell final : public ShellActions {
public:
    std::vector<std::vector<std::filesystem::path>> opened;
    int openPanels = 0;
    int abouts = 0;
    std::vector<std::optional<PreferencesTab>> preferences;
    int quits = 0;

    void openFiles(const std::vector<std::filesystem::path>& files) override { opened.push_back(files); }
    void runOpenPanel() override { ++openPanels; }
    void showAbout() override { ++abouts; }
    void showPreferences(std::optional<PreferencesTab> tab) override { preferences.push_back(tab); }
    void quit() override { ++quits; }
    RecentDocuments& recentDocuments() override { return recent_; }

private:
    RecentDocuments recent_{platform::UserDefaults::standard()};
};

// Closes and deletes every top-level window a test left behind.
inline void closeAllWindows()
{
    QApplication::closeAllWindows();
    QApplication::processEvents();
}

} // namespace zorv::test
