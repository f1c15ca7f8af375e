/*
 * Fetches the xcb connection that Qt already holds, giving null in builds without xcb, without a
 * QGuiApplication, or on another platform plugin.
 */
#include "settings/X11Connection.h"

#include <QGuiApplication>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#endif

namespace zorv {

xcb_connection_t* qtX11Connection()
{
#if QT_CONFIG(xcb)
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
#else
    return nullptr;
#endif
}

} // namespace zorv
