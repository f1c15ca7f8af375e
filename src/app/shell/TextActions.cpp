/*
 * Maps a shortcut to an editing action, finds the widget that does the editing, and calls its slot
 * by name, as the line and text edits share no base class declaring these slots. A null widget
 * must be stopped before send, which takes a reference.
 */
#include "app/shell/TextActions.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <array>
#include <utility>

namespace zorv::TextActions {

std::optional<Action> forShortcut(const Shortcut& shortcut)
{
    struct Entry {
        const char* key;
        std::uint64_t modifiers;
        Action action;
    };
    static constexpr std::array<Entry, 6> table{{
        {"x", Shortcut::ctrl, Action::cut},
        {"c", Shortcut::ctrl, Action::copy},
        {"v", Shortcut::ctrl, Action::paste},
        {"a", Shortcut::ctrl, Action::selectAll},
        {"z", Shortcut::ctrl, Action::undo},
        {"z", Shortcut::shift | Shortcut::ctrl, Action::redo},
    }};
    // Modifiers are compared whole, so Ctrl+Shift+Z passes over the undo entry and matches redo.
    for (const Entry& entry : table)
        if (shortcut.key == entry.key && shortcut.modifiers == entry.modifiers)
            return entry.action;
    return std::nullopt;
}

QWidget* focusedTextWidget(QWidget* focus)
{
    if (!focus)
        return nullptr;
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus))
        return focus;
    // A spin box or an editable combo box keeps focus itself; its line edit does the editing.
    if (qobject_cast<QAbstractSpinBox*>(focus))
        return focus->findChild<QLineEdit*>();
    if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->isEditable())
        return combo->lineEdit();
    return nullptr;
}

void send(Action action, QWidget& textWidget)
{
    // Indexed by the enum's value, so the order must stay that of Action: undo is 4 and picks the
    // fifth name. The compiler does not check these spellings.
    static constexpr std::array<const char*, 6> slotNames{"cut", "copy", "paste", "selectAll", "undo", "redo"};
    QMetaObject::invokeMethod(&textWidget, slotNames[static_cast<std::size_t>(action)]);
}

} // namespace zorv::TextActions
