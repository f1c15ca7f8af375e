/*
 * Ties a menu action to an editor command by what is stored on the action itself: the command's
 * raw value as data and a property that marks it. Validating and performing both check the mark
 * first, then turn the data back into a command and hand that to the document.
 */
#include "app/document/CommandMenuItem.h"

#include "app/document/AudioDocument.h"

#include <QAction>
#include <QVariant>

#include <string>

namespace zorv::CommandMenuItem {

std::optional<EditorCommand> commandOf(const QAction& action)
{
    const QVariant data = action.data();
    // An action without data holds an invalid variant and is turned away here, not converted to an
    // empty string.
    if (data.typeId() != QMetaType::QString)
        return std::nullopt;
    return EditorCommand::fromRawValue(data.toString().toStdString());
}

void mark(QAction& action, const char* rawValue)
{
    action.setData(QString::fromUtf8(rawValue));
    action.setProperty(performsEditorCommand, true);
}

void mark(QAction& action, EditorCommand command)
{
    mark(action, std::string(command.rawValue()).c_str());
}

std::optional<bool> validate(const AudioDocument& document, QAction& action)
{
    if (!action.property(performsEditorCommand).toBool())
        return std::nullopt;
    const auto command = commandOf(action);
    if (!command)
        return std::nullopt;
    const AudioDocument::MenuDecoration decoration = document.menuDecoration(*command);
    if (decoration.title)
        action.setText(QString::fromStdString(*decoration.title));
    // Without a check state from the document, the item keeps the one it has.
    if (decoration.checked) {
        action.setCheckable(true);
        action.setChecked(*decoration.checked);
    }
    return document.isEnabled(*command);
}

void perform(AudioDocument& document, const QAction& action)
{
    if (!action.property(performsEditorCommand).toBool())
        return;
    if (const auto command = commandOf(action))
        document.perform(*command);
}

} // namespace zorv::CommandMenuItem
