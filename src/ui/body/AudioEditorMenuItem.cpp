/*
 * Connects the action's own triggered signal to a stored handler; with an empty handler, choosing
 * the item does nothing.
 */
#include "ui/body/AudioEditorMenuItem.h"

namespace zorv::ui {

AudioEditorMenuItem::AudioEditorMenuItem(const QString& title, std::function<void()> handler, QObject* parent)
    : QAction(title, parent)
    , handler_(std::move(handler))
{
    connect(this, &QAction::triggered, this, [this] { fire(); });
}

void AudioEditorMenuItem::fire() const
{
    if (handler_)
        handler_();
}

} // namespace zorv::ui
