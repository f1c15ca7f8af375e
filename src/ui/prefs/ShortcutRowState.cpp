/*
 * Turns the store and the recorder into the texts and flags of one row, and carries out what the
 * pane's controls ask for. ShortcutRowState::of() only reads, while the actions change the store
 * and the recorder and touch no widget: the rows follow by observing both.
 */
#include "ui/prefs/ShortcutRowState.h"

#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutStore.h"

namespace zorv::ui {
namespace {

QString qText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString resetTooltipFor(EditorCommand command)
{
    const std::optional<Shortcut>& original = command.defaultShortcut();
    if (!original)
        return QStringLiteral("Back to no shortcut");
    return QStringLiteral("Back to ") + qText(original->displayString());
}

} // namespace

ShortcutRowState ShortcutRowState::of(EditorCommand command, const ShortcutStore& store,
                                      const ShortcutRecorder& recorder)
{
    ShortcutRowState state;
    state.title = qText(command.title());
    // Without a recording the optional is empty and equals no command, so the flag is false for
    // every row.
    state.recording = recorder.recording.get() == command;
    const std::optional<Shortcut> current = store.shortcut(command);
    state.custom = store.isCustom(command);
    state.resetTooltip = resetTooltipFor(command);
    // Recording comes first: a command that has a shortcut shows the prompt while it records, yet
    // still counts as clearable below.
    if (state.recording)
        state.recordLabel = QStringLiteral("Type a shortcut\u2026");
    else if (current)
        state.recordLabel = qText(current->displayString());
    else
        state.recordLabel = QStringLiteral("\u2014");
    state.recordTooltip = state.recording ? QStringLiteral("Press the keys (click again to cancel)")
                                          : QStringLiteral("Click to change");
    state.clearable = current.has_value();
    return state;
}

void ShortcutsPaneActions::record(EditorCommand command, ShortcutRecorder& recorder)
{
    recorder.notice.set(std::nullopt);
    // The recorder holds one command at most. With A recording, a click on B's button moves the
    // recording to B, and a second click on B ends it.
    if (recorder.recording.peek() == command)
        recorder.recording.set(std::nullopt);
    else
        recorder.recording.set(command);
}

void ShortcutsPaneActions::clear(EditorCommand command, ShortcutStore& store, ShortcutRecorder& recorder)
{
    if (recorder.recording.peek())
        recorder.recording.set(std::nullopt);
    store.store(std::nullopt, command);
    store.save();
}

void ShortcutsPaneActions::reset(EditorCommand command, ShortcutStore& store, ShortcutRecorder& recorder)
{
    recorder.notice.set(std::nullopt);
    if (const std::optional<Shortcut>& original = command.defaultShortcut()) {
        recorder.give(*original, command);
        return;
    }
    // For this command no shortcut is itself the default, so there is no key to take from another
    // command and the store is written directly.
    store.store(std::nullopt, command);
    store.save();
}

void ShortcutsPaneActions::restoreDefaults(ShortcutStore& store, ShortcutRecorder& recorder)
{
    recorder.recording.set(std::nullopt);
    recorder.notice.set(std::nullopt);
    store.resetAll();
}

void ShortcutsPaneActions::disappeared(ShortcutRecorder& recorder)
{
    // The pane can also leave the screen with nothing recording; the value is then left alone.
    if (recorder.recording.peek())
        recorder.recording.set(std::nullopt);
}

} // namespace zorv::ui
