#pragma once

#include <QByteArray>
#include <QRect>

namespace zorv::test {

// The screens every test program runs on (offscreen platform): a large
// primary screen, beside it a small one, as a 1600 × 1000 display at scale 2
// is, on which a document window does not fit, and below the large one a
// notebook's 1366 × 768 display at scale 1.25, which holds a document window
// with little room to spare.
inline constexpr QRect largeScreen{0, 0, 1920, 1200};
inline constexpr QRect smallScreen{1920, 0, 800, 500};
inline constexpr QRect notebookScreen{0, 1200, 1093, 614};

// The offscreen platform's configuration naming them. The platform adds the
// screens in the order of their names, and the first becomes the primary one.
inline QByteArray offscreenScreensJson()
{
    const auto screen = [](const char* name, const QRect& r) {
        return QByteArray("{\"name\": \"") + name + "\", \"x\": " + QByteArray::number(r.x()) +
               ", \"y\": " + QByteArray::number(r.y()) + ", \"width\": " + QByteArray::number(r.width()) +
               ", \"height\": " + QByteArray::number(r.height()) + "}";
    };
    return "{\"screens\": [" + screen("large", largeScreen) + ", " + screen("small", smallScreen) + ", " +
           screen("notebook", notebookScreen) + "]}";
}

} // namespace zorv::test
