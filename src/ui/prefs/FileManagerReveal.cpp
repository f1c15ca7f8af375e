/*
 * Asks for the file over D-Bus without waiting for the reply, and runs the fallback if the bus is
 * not connected or the call ends in an error.
 */
#include "ui/prefs/FileManagerReveal.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStringList>

namespace zorv::ui {

namespace {

// The file's URI from its bytes as they are: a file name need not be UTF-8.
QString fileUri(const std::filesystem::path& file)
{
    const QByteArray bytes(file.native().data(), static_cast<qsizetype>(file.native().size()));
    return QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/"));
}

} // namespace

void revealInFileManager(QDBusConnection bus, const std::filesystem::path& file, std::function<void()> notShown)
{
    if (!bus.isConnected()) {
        notShown();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{fileUri(file)} << QString();
    // Owned by the application rather than a widget, so the reply is still handled after the
    // calling window has gone.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, notShown = std::move(notShown)] {
                         // Deferred, because the watcher is still emitting the signal that runs
                         // this lambda.
                         watcher->deleteLater();
                         if (watcher->isError())
                             notShown();
                     });
}

} // namespace zorv::ui
