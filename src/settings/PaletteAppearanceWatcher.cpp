#include "settings/PaletteAppearanceWatcher.h"

#include "settings/ThemeStore.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace zorv {

PaletteAppearanceWatcher::PaletteAppearanceWatcher(std::function<void(bool isDark)> report)
    : report_(std::move(report))
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

PaletteAppearanceWatcher::~PaletteAppearanceWatcher()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool PaletteAppearanceWatcher::eventFilter(QObject* watched, QEvent* event)
{
    // A filter on the application sees every object's events; widgets get a
    // palette-change event of their own, so only the application's counts.
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance()) {
        // Queued on this object: a report still waiting when it is destroyed
        // is dropped with it.
        QMetaObject::invokeMethod(
            this, [this] { report_(ThemeStore::isDark(QGuiApplication::palette())); }, Qt::QueuedConnection);
    }
    return false;
}

} // namespace zorv
