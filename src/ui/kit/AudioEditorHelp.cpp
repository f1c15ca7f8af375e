/*
 * Builds tooltip texts that can name a command's shortcut, and shows tooltips computed on demand.
 * A DeferredToolTip is a child object of its widget that filters the widget's events and calls its
 * source at each tooltip request.
 */
#include "ui/kit/AudioEditorHelp.h"

#include "settings/EditorCommand.h"
#include "settings/ShortcutStore.h"

#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace zorv::ui {

QString shortcutHelp(const QString& text, std::string_view command, const ShortcutStore& store)
{
    const std::optional<EditorCommand> editorCommand = EditorCommand::fromRawValue(command);
    if (!editorCommand)
        return text;
    const std::optional<Shortcut> shortcut = store.shortcut(*editorCommand);
    if (!shortcut)
        return text;
    return text + QStringLiteral(" (") + QString::fromStdString(shortcut->displayString()) + QStringLiteral(")");
}

AudioEditorHelp shortcutHelpOver(const ShortcutStore& store)
{
    // Holds the store by reference, so each call reads the shortcut current at that moment.
    return [&store](const QString& text, std::string_view command) { return shortcutHelp(text, command, store); };
}

AudioEditorHelp plainHelp()
{
    return [](const QString& text, std::string_view) { return text; };
}

DeferredToolTip::DeferredToolTip(QWidget* widget, Source source)
    : QObject(widget)
    , source_(std::move(source))
{
    widget->installEventFilter(this);
}

void DeferredToolTip::install(QWidget* widget, Source source)
{
    // Only direct children count, or the tooltip of a nested widget could be taken for this one's.
    if (auto* existing = widget->findChild<DeferredToolTip*>(QString(), Qt::FindDirectChildrenOnly)) {
        existing->source_ = std::move(source);
        return;
    }
    // The widget is the parent and deletes it.
    new DeferredToolTip(widget, std::move(source));
}

QString DeferredToolTip::textOf(const QWidget* widget)
{
    const auto* tip = widget->findChild<DeferredToolTip*>(QString(), Qt::FindDirectChildrenOnly);
    return tip && tip->source_ ? tip->source_() : QString();
}

bool DeferredToolTip::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip || !source_)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    const QString text = source_();
    // An empty text leaves the event to the widget's ordinary handling.
    if (!widget || text.isEmpty())
        return false;
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, widget);
    return true;
}

} // namespace zorv::ui
