/*
 * Assigns a recorded shortcut to a command and takes it from the command that held it before. A
 * captured press ends the recording and goes through give(), which updates the store, saves it and
 * then sets the notice.
 */
#include "settings/ShortcutRecorder.h"

#include "settings/ShortcutStore.h"

namespace zorv {

ShortcutRecorder::ShortcutRecorder(ShortcutStore& store) : store_(store) {}

ShortcutRecorder& ShortcutRecorder::shared()
{
    static ShortcutRecorder recorder(ShortcutStore::shared());
    return recorder;
}

void ShortcutRecorder::capture(const Shortcut& shortcut)
{
    // Copied out, since recording is cleared before the target is used.
    const std::optional<EditorCommand> target = recording.peek();
    if (!target)
        return;
    // Recording ends before anything else changes.
    recording.set(std::nullopt);
    give(shortcut, *target);
}

void ShortcutRecorder::give(const Shortcut& shortcut, EditorCommand target)
{
    // Only the first holder counts: a later one (possible only through an
    // edited settings file) keeps its shortcut.
    std::optional<EditorCommand> holder;
    // Must run before the target is stored, or the search could find the target instead of the old
    // holder. Defaults count as held too.
    for (EditorCommand command : EditorCommand::allCases())
        if (store_.shortcut(command) == shortcut) {
            holder = command;
            break;
        }
    const bool taken = holder && *holder != target;
    if (taken)
        store_.store(std::nullopt, *holder);
    store_.store(shortcut, target);
    // One save after both edits covers the loser and the target together.
    store_.save();
    notice.set(taken ? std::optional(conflictNotice(shortcut, *holder)) : std::nullopt);
}

std::string ShortcutRecorder::conflictNotice(const Shortcut& shortcut, EditorCommand loser)
{
    return shortcut.displayString() + " was used by \u201C" + std::string(loser.title()) + "\u201D, which now has no shortcut.";
}

} // namespace zorv
