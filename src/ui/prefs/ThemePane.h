#pragma once

#include "ui/kit/ObservedPaint.h"
#include "ui/prefs/ThemeWorkspace.h"

#include "settings/ThemeEntry.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace zorv {

class ThemeStore;

namespace ui {

// The Theme pane of the preferences: the store's themes, each with a swatch
// in its own colours, its name and where it comes from; selecting one applies
// it at once. Its buttons open the themes folder, read the theme files again
// and save the current theme as a file to edit. The list and the selection
// live in the store, which the pane follows by observation. Main thread only.
class ThemePane final : public QWidget {
public:
    ThemePane(ThemeStore& themes, ThemeWorkspace workspace, QWidget* parent = nullptr);

    QListWidget& list() const { return *list_; }
    // The entry a row stands for.
    std::string idAt(int row) const;
    QPushButton& showFolderButton() const { return *showFolder_; }
    QPushButton& reloadButton() const { return *reload_; }
    QPushButton& saveButton() const { return *save_; }

private:
    void refresh();
    void rebuild(const std::vector<ThemeEntry>& entries);
    void selectStoredRow();
    void selectionChanged();

    ThemeStore& themes_;
    ThemeWorkspace workspace_;
    QListWidget* list_;
    QPushButton* showFolder_;
    QPushButton* reload_;
    QPushButton* save_;
    std::vector<ThemeEntry> shown_;
    ObservedRefresh observed_;
};

} // namespace ui
} // namespace zorv
