#pragma once

#include "ui/kit/ObservedPaint.h"

#include "settings/EditorCommand.h"

#include <QWidget>

#include <vector>

class QPushButton;
class QScrollArea;

namespace zorv {

class ShortcutRecorder;
class ShortcutStore;

namespace ui {

class NoticeLabel;
class ShortcutRow;

// The Shortcuts pane of the preferences: every editor command, group by
// group, with its current shortcut, to record, clear or reset; the conflict
// notice; and "Restore Defaults". It keeps no state of its own: the store
// and the recorder hold it all. Recording ends when the pane leaves the
// screen. Main thread only.
class ShortcutsPane final : public QWidget {
public:
    ShortcutsPane(ShortcutStore& store, ShortcutRecorder& recorder, QWidget* parent = nullptr);

    // The row of a command.
    ShortcutRow& row(EditorCommand command) const { return *rows_[command.index()]; }
    NoticeLabel& noticeLabel() const { return *notice_; }
    QPushButton& restoreDefaultsButton() const { return *restore_; }
    QScrollArea& list() const { return *list_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeList();
    void refresh();

    ShortcutStore& store_;
    ShortcutRecorder& recorder_;
    std::vector<ShortcutRow*> rows_;
    QScrollArea* list_;
    NoticeLabel* notice_;
    QPushButton* restore_;
    ObservedRefresh observed_;
};

} // namespace ui
} // namespace zorv
