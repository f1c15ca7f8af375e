#pragma once

#include "settings/EditorCommand.h"
#include "settings/Shortcut.h"

#include "platform/observation/Observation.h"

#include <optional>
#include <string>

namespace zorv {

class ShortcutStore;

// Recording a new shortcut for one command in the preferences: which command
// the next key press is for, and the notice naming the command that lost its
// shortcut to it. While `recording` is set, the application's key router
// hands every press that names a key (Shortcut::named) to capture() instead
// of performing a command. Main thread only.
class ShortcutRecorder final {
public:
    explicit ShortcutRecorder(ShortcutStore& store);
    ShortcutRecorder(const ShortcutRecorder&) = delete;
    ShortcutRecorder& operator=(const ShortcutRecorder&) = delete;

    // The process's recorder, over ShortcutStore::shared().
    static ShortcutRecorder& shared();

    // The command whose shortcut the next key press becomes; at most one.
    platform::Observable<std::optional<EditorCommand>> recording;
    // The last conflict message, for the Shortcuts pane.
    platform::Observable<std::optional<std::string>> notice;

    // Gives a captured key press to the command being recorded and ends
    // recording; ignored when nothing records.
    void capture(const Shortcut& shortcut);

    // Gives `shortcut` to `target`: the first command (in declaration order)
    // that currently has it loses it, unless that is the target itself; then
    // the store is saved, and the notice names the loser or is cleared.
    void give(const Shortcut& shortcut, EditorCommand target);

    // "Ctrl+S was used by “Save”, which now has no shortcut."
    static std::string conflictNotice(const Shortcut& shortcut, EditorCommand loser);

private:
    ShortcutStore& store_;
};

} // namespace zorv
