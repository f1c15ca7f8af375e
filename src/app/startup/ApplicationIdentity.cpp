#include "app/startup/ApplicationIdentity.h"

#include <QGuiApplication>

// The icon is compiled into this static library; nothing refers to its
// resource data, so the linker keeps it only when it is registered by name.
// Q_INIT_RESOURCE must be used outside any namespace.
static void registerIconResource()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(ApplicationIcon);
        return true;
    }();
    (void)registered;
}

namespace zorv::ApplicationIdentity {

QString id()
{
    return QStringLiteral(ZORV_APP_ID);
}

QString versionText()
{
    return QCoreApplication::applicationVersion() + QLatin1Char('d');
}

QIcon icon()
{
    registerIconResource();
    return QIcon::fromTheme(id(), QIcon(QStringLiteral(":/icons/application.svg")));
}

void apply()
{
    QGuiApplication::setDesktopFileName(id());
    QGuiApplication::setWindowIcon(icon());
}

} // namespace zorv::ApplicationIdentity
