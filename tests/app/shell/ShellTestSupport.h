#pragma once

// Stand-ins for the application around the shell's windows, for the shell tests.

#include "app/document/AudioDocument.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/DocumentHostingView.h"
#include "app/shell/DocumentWindowController.h"
#include "app/shell/DropWindowController.h"
#include "app/shell/RecentDocuments.h"
#include "app/shell/ShellActions.h"
#include "platform/defaults/UserDefaults.h"

#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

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

// The document windows of the delegate's documents, in the documents' order.
inline std::vector<DocumentWindowController*> documentWindows(AppDelegate& delegate)
{
    std::vector<DocumentWindowController*> windows;
    for (const auto& document : delegate.documents().documents())
        if (auto* window = dynamic_cast<DocumentWindowController*>(document->window()))
            windows.push_back(window);
    return windows;
}

// The Open Recent submenu of a menu bar, filled as when it opens; nothing
// where the bar has none.
inline QMenu* openRecentMenu(QMenuBar& bar)
{
    for (QAction* top : bar.actions())
        for (QAction* item : top->menu()->actions())
            if (QMenu* recent = item->menu(); recent && item->text() == QStringLiteral("Open Recent")) {
                emit recent->aboutToShow();
                return recent;
            }
    return nullptr;
}

// Drops files on the drop window, as a file manager hands them over.
inline void dropOnDropWindow(const QList<QUrl>& urls)
{
    DropWindowController* drop = DropWindowController::current();
    ASSERT_NE(drop, nullptr);
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&drop->hostingView(), &enter);
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&drop->hostingView(), &dropped);
    EXPECT_TRUE(dropped.isAccepted());
}

} // namespace zorv::test
