/*
 * Builds a channel name by hashing platform and display, so equal pairs give equal names in every
 * process, 34 characters long whatever the display.
 */
#include "app/startup/InstanceChannelName.h"

#include "app/startup/XDisplayName.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QGuiApplication>

namespace zorv::InstanceChannelName {

std::string of(std::string_view platform, std::string_view display)
{
    const std::string spelled = platform == "xcb" ? XDisplayName::canonical(display) : std::string(display);
    QByteArray key(platform.data(), qsizetype(platform.size()));
    // Keeps the two parts apart: without it "ab" with "c" and "a" with "bc" would hash alike.
    key += '\n';
    key += QByteArray::fromStdString(spelled);
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16);
    return "zorv-audio-editor-" + hash.toStdString();
}

std::string ofSession(const std::optional<std::string>& displayOption)
{
    QString platform = QGuiApplication::platformName();
    QByteArray display;
    // A platform matching neither branch keeps an empty display, so its name depends on the
    // platform alone.
    if (platform == QStringLiteral("xcb")) {
        display = displayOption ? QByteArray::fromStdString(*displayOption) : qgetenv("DISPLAY");
    } else if (platform.startsWith(QStringLiteral("wayland"))) {
        // Variants such as "wayland-egl" are folded into one key.
        platform = QStringLiteral("wayland");
        display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0")).toUtf8();
    }
    return of(platform.toStdString(), display.toStdString());
}

} // namespace zorv::InstanceChannelName
