#pragma once

#include <QAction>

#include <functional>

namespace zorv::ui {

// A context-menu item that runs its handler when chosen, so a menu built on
// demand needs no receiver of its own. Always enabled while shown.
class AudioEditorMenuItem : public QAction {
public:
    AudioEditorMenuItem(const QString& title, std::function<void()> handler, QObject* parent = nullptr);

    // Runs the handler (what choosing the item does).
    void fire() const;

private:
    std::function<void()> handler_;
};

} // namespace zorv::ui
