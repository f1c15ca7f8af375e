#pragma once

#include "settings/EditorCommand.h"

#include <QString>

namespace zorv {

class ShortcutRecorder;
class ShortcutStore;

namespace ui {

// What one row of the Shortcuts pane shows for its command, derived from the
// shortcut store and the recorder each time the row refreshes (the reads are
// observed, so the row follows every change of either).
struct ShortcutRowState {
    QString title;
    // The next key press becomes this command's shortcut.
    bool recording = false;
    // The shortcut differs from the default: the reset button shows.
    bool custom = false;
    QString resetTooltip;
    // "Type a shortcut…" while recording, else the current shortcut, else "—".
    QString recordLabel;
    QString recordTooltip;
    // The command has a shortcut to clear; otherwise the clear button keeps
    // its place but cannot be seen or clicked.
    bool clearable = false;

    static ShortcutRowState of(EditorCommand command, const ShortcutStore& store, const ShortcutRecorder& recorder);

    friend bool operator==(const ShortcutRowState&, const ShortcutRowState&) = default;
};

// What the controls of the Shortcuts pane do. Each ends with the store saved
// when it changed a shortcut, so the menus follow.
namespace ShortcutsPaneActions {

// The row's record button: starts recording this command, or ends recording
// when it already records (changing nothing). Clears the notice.
void record(EditorCommand command, ShortcutRecorder& recorder);
// The clear button: ends any recording and leaves the command without a
// shortcut. The notice stays.
void clear(EditorCommand command, ShortcutStore& store, ShortcutRecorder& recorder);
// The reset button: gives the command its default back, taken from whichever
// command holds it now (which the notice then names). Recording goes on.
void reset(EditorCommand command, ShortcutStore& store, ShortcutRecorder& recorder);
// "Restore Defaults": ends recording, clears the notice, removes every override.
void restoreDefaults(ShortcutStore& store, ShortcutRecorder& recorder);
// The pane left the screen: recording ends.
void disappeared(ShortcutRecorder& recorder);

} // namespace ShortcutsPaneActions
} // namespace ui
} // namespace zorv
