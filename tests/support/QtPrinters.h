#pragma once

// How GoogleTest shows Qt's geometry types in a failure message: without a
// printer it shows their bytes. A rectangle shows as "QRect(1, 2 3x4)": its
// top-left corner, then width x height; a point as "QPoint(1, 2)", a size as
// "QSize(3x4)"; the floating-point types with the shortest digits that read
// back as the same number.
//
// GoogleTest finds PrintTo by argument-dependent lookup, so these live in
// Qt's namespace. The test support target gives this header to every test
// source (tests/CMakeLists.txt): a source that compared these types without
// it would make GoogleTest's printer for them differ between the sources of
// one program.

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <charconv>
#include <ostream>
#include <string_view>

namespace zorv::test::printers {

struct Shortest {
    qreal value;
};

inline std::ostream& operator<<(std::ostream& out, Shortest number)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, number.value).ptr;
    return out << std::string_view(text, size_t(end - text));
}

template <typename Number>
void printPoint(std::string_view type, Number x, Number y, std::ostream* out)
{
    *out << type << '(' << x << ", " << y << ')';
}

template <typename Number>
void printSize(std::string_view type, Number width, Number height, std::ostream* out)
{
    *out << type << '(' << width << 'x' << height << ')';
}

template <typename Number>
void printRect(std::string_view type, Number x, Number y, Number width, Number height, std::ostream* out)
{
    *out << type << '(' << x << ", " << y << ' ' << width << 'x' << height << ')';
}

} // namespace zorv::test::printers

QT_BEGIN_NAMESPACE

inline void PrintTo(const QPoint& p, std::ostream* out)
{
    zorv::test::printers::printPoint("QPoint", p.x(), p.y(), out);
}

inline void PrintTo(const QPointF& p, std::ostream* out)
{
    using zorv::test::printers::Shortest;
    zorv::test::printers::printPoint("QPointF", Shortest{p.x()}, Shortest{p.y()}, out);
}

inline void PrintTo(const QSize& s, std::ostream* out)
{
    zorv::test::printers::printSize("QSize", s.width(), s.height(), out);
}

inline void PrintTo(const QSizeF& s, std::ostream* out)
{
    using zorv::test::printers::Shortest;
    zorv::test::printers::printSize("QSizeF", Shortest{s.width()}, Shortest{s.height()}, out);
}

inline void PrintTo(const QRect& r, std::ostream* out)
{
    zorv::test::printers::printRect("QRect", r.x(), r.y(), r.width(), r.height(), out);
}

inline void PrintTo(const QRectF& r, std::ostream* out)
{
    using zorv::test::printers::Shortest;
    zorv::test::printers::printRect(
        "QRectF", Shortest{r.x()}, Shortest{r.y()}, Shortest{r.width()}, Shortest{r.height()}, out);
}

QT_END_NAMESPACE
