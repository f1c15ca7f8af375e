#pragma once

#include "settings/Shortcut.h"

#include <optional>

class QObject;
class QWidget;

namespace zorv::TextActions {

// The standard editing shortcuts that text fields answer.
enum class Action { cut, copy, paste, selectAll, undo, redo };

// Ctrl+X, Ctrl+C, Ctrl+V, Ctrl+A, Ctrl+Z and Ctrl+Shift+Z; the modifiers
// must be exactly these. Any other shortcut has no text action.
std::optional<Action> forShortcut(const Shortcut& shortcut);

// The text widget that has focus, when the focus widget edits text (a line
// edit, a spin box's field, an editable combo box, a text or plain-text
// edit); nullptr otherwise.
QWidget* focusedTextWidget(QWidget* focus);

// Sends the action to the text widget (its own slot of that name).
void send(Action action, QWidget& textWidget);

} // namespace zorv::TextActions
