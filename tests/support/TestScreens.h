#pragma once

#include <QByteArray>
#include <QRect>

namespace zorv::test {

// The screens every test program runs on (offscreen platform): a large
// primary screen, and beside it a small one, as a 1600 × 1000 display at
// scale 2 is, on which a document window does not fit.
inline constexpr QRect largeScreen{0, 0, 1920, 1200};
inline constexpr QRect smallScreen{1920, 0, 800, 500};

// The offscreen platform's configuration naming them.
inline QByteArray offscreenScreensJson()
{
    const auto screen = [](const char* name, const QRect& r) {
        return QByteArray("{\"name\": \"") + name + "\", \"x\": " + QByteArray::number(r.x()) +
               ", \"y\": " + QByteArray::number(r.y()) + ", \"width\": " + QByteArray::number(r.width()) +
               ", \"height\": " + QByteArray::number(r.height()) + "}";
    };
    return "{\"screens\": [" + screen("large", largeScreen) + ", " + screen("small", smallScreen) + "]}";
}

} // namespace zorv::test
