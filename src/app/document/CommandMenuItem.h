#pragma once

#include "settings/EditorCommand.h"

#include <optional>

class QAction;

namespace zorv {

class AudioDocument;

// Menu items of editor commands. A command item carries the command's raw
// value as its data and is marked with the property below; the Open and Close
// items carry their raw value too (for their shortcuts) but are not marked:
// they act in any window, with a document or without, and are validated by
// their own owners.
namespace CommandMenuItem {

inline constexpr const char* performsEditorCommand = "performsEditorCommand";

// The command an item's data names, marked or not; nothing for other items.
std::optional<EditorCommand> commandOf(const QAction& action);

// Marks an action as a command item carrying the raw value.
void mark(QAction& action, const char* rawValue);
void mark(QAction& action, EditorCommand command);

// Validation of one item against the document: nothing when the item is not
// a command item naming a command (its owner validates it); otherwise the
// item is decorated (the play item's "Play"/"Stop", the modes' check marks)
// and the answer is whether the command is enabled.
std::optional<bool> validate(const AudioDocument& document, QAction& action);

// The action of a command item: performs the command its data names.
void perform(AudioDocument& document, const QAction& action);

} // namespace CommandMenuItem
} // namespace zorv
