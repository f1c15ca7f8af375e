#pragma once

// What the view tests share: one bundled font for every machine, images to
// paint into at a chosen device pixel ratio, and single-pixel probes.

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cmath>
#include <functional>

namespace zorv::test {

inline constexpr const char* bundledFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Registers DejaVu Sans (fonts-dejavu-core) as the application font, once,
// so text widths are the same everywhere. False when the file is missing.
inline bool useBundledFont()
{
    static const bool registered = [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(bundledFontPath));
        if (id < 0)
            return false;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            return false;
        QFont font(families.front());
        QApplication::setFont(font);
        return true;
    }();
    return registered;
}

// A transparent image of `size` points at `ratio` device pixels per point,
// painted by `paint` with an antialiased painter.
inline QImage paintedImage(QSizeF size, double ratio, const std::function<void(QPainter&, QSizeF)>& paint,
                           QColor background = Qt::transparent)
{
    QImage image(static_cast<int>(std::ceil(size.width() * ratio)), static_cast<int>(std::ceil(size.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    paint(painter, size);
    painter.end();
    return image;
}

// The colour of one device pixel.
inline QColor pixel(const QImage& image, int deviceX, int deviceY)
{
    return image.pixelColor(deviceX, deviceY);
}

// True when the device pixel holds any paint at all.
inline bool painted(const QImage& image, int deviceX, int deviceY)
{
    return image.pixelColor(deviceX, deviceY).alpha() > 0;
}

// The widget as it paints itself (children included), at its own ratio.
inline QImage grabbed(QWidget& widget)
{
    return widget.grab().toImage();
}

} // namespace zorv::test
