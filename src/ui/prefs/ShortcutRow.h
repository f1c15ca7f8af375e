#pragma once

#include "ui/kit/ObservedPaint.h"
#include "ui/prefs/ShortcutRowState.h"

#include "settings/EditorCommand.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace zorv {

class ShortcutRecorder;
class ShortcutStore;

namespace ui {

// One command's row in the Shortcuts pane: its title, the reset button while
// its shortcut is not the default, the record button showing the shortcut,
// and the clear button. It follows the store and the recorder by
// observation. Main thread only.
class ShortcutRow final : public QWidget {
public:
    ShortcutRow(EditorCommand command, ShortcutStore& store, ShortcutRecorder& recorder, QWidget* parent = nullptr);

    EditorCommand command() const { return command_; }
    // What the row shows now.
    const ShortcutRowState& state() const { return state_; }

    QToolButton& resetButton() const { return *reset_; }
    QPushButton& recordButton() const { return *record_; }
    QToolButton& clearButton() const { return *clear_; }

private:
    void refresh();
    void display(const ShortcutRowState& state);

    EditorCommand command_;
    ShortcutStore& store_;
    ShortcutRecorder& recorder_;
    QLabel* title_;
    QToolButton* reset_;
    QPushButton* record_;
    QToolButton* clear_;
    ShortcutRowState state_;
    ObservedRefresh observed_;
};

} // namespace ui
} // namespace zorv
