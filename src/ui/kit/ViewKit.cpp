/*
 * Builds the colours, pens, paths, fonts and text placement shared by the editor's painting code.
 * The colour functions all end in withOpacity, which multiplies alpha instead of replacing it, and
 * the text functions measure with the same font they draw with. The functions keep no state
 * between calls; the two that draw text save and restore the painter, whereas prepareCanvas leaves
 * its render hints set for the caller.
 */
#include "ui/kit/ViewKit.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zorv::ui {

namespace {

constexpr double kMiterLimit = 10.0;

QFont::Weight qtWeight(FontWeight weight)
{
    switch (weight) {
    case FontWeight::regular:
        return QFont::Normal;
    case FontWeight::medium:
        return QFont::Medium;
    case FontWeight::semibold:
        return QFont::DemiBold;
    case FontWeight::bold:
        return QFont::Bold;
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new weight is not handled.
    return QFont::Normal;
}

} // namespace

QColor rgbaColor(std::uint32_t rgba, double opacity)
{
    return withOpacity(AudioEditorTheme::color(rgba), opacity);
}

QColor opaqueRgbaColor(std::uint32_t rgba, double opacity)
{
    // Alpha is the low byte, so the OR fills it: 0x11223380 becomes 0x112233FF, and an opacity of
    // 0.5 then gives half alpha, not a quarter.
    return rgbaColor(rgba | 0xFFu, opacity);
}

QColor themeColor(const AudioEditorTheme& theme, AudioEditorThemeColor key, double opacity)
{
    return rgbaColor(theme.rgba(key), opacity);
}

QColor opaqueThemeColor(const AudioEditorTheme& theme, AudioEditorThemeColor key, double opacity)
{
    return opaqueRgbaColor(theme.rgba(key), opacity);
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return color;
}

QPen pen(const QColor& color, double width)
{
    QPen result(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    result.setMiterLimit(kMiterLimit);
    return result;
}

QPen dashedPen(const QColor& color, double width, double on, double off)
{
    QPen result = pen(color, width);
    // Qt measures dashes in line widths; the callers think in points.
    const double unit = width > 0 ? width : 1.0;
    // With a width of 2, 4 points on and 2 off become the pattern {2, 1}. A width of 0 divides by
    // 1 instead, which leaves the lengths as given.
    result.setDashPattern({on / unit, off / unit});
    result.setDashOffset(0);
    return result;
}

QPen roundPen(const QColor& color, double width)
{
    QPen result(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    result.setMiterLimit(kMiterLimit);
    return result;
}

QPainterPath windingPath()
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    return path;
}

void prepareCanvas(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
}

QPainterPath roundedBox(const QRectF& frame, double radius)
{
    QPainterPath box;
    box.addRoundedRect(frame, radius, radius);
    return box;
}

QPainterPath roundedBoxBorder(const QRectF& frame, double radius)
{
    // A 1-point line centred half a point in covers the outermost point of the box and nothing
    // outside it. A radius of 3 becomes 2.5 to stay concentric with the box; one below 0.5 becomes
    // 0, not negative.
    const double inner = std::max(0.0, radius - 0.5);
    QPainterPath border;
    border.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), inner, inner);
    return border;
}

void paintRoundedBox(QPainter& painter, const QRectF& frame, double radius, const QColor& fill, const QColor& border)
{
    painter.fillPath(roundedBox(frame, radius), fill);
    painter.strokePath(roundedBoxBorder(frame, radius), pen(border, 1.0));
}

QFont font(double pixelSize, FontWeight weight)
{
    QFont result = QGuiApplication::font();
    // Qt takes whole pixel sizes above zero only: 12.5 rounds to 13, and 0.3 rounds to 0 and is
    // raised to 1.
    result.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    result.setWeight(qtWeight(weight));
    result.setItalic(false);
    return result;
}

QFont monospacedDigitsFont(double pixelSize, FontWeight weight)
{
    // Qt 6.4 cannot switch OpenType features on; the faces the editor ships
    // with and tests against already draw tabular digits.
    return font(pixelSize, weight);
}

void drawTextAt(QPainter& painter, QPointF topLeft, const QString& text, const QFont& font, const QColor& color)
{
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    const QFontMetricsF metrics(font);
    // drawText places the baseline at the given point, so the ascent is added to bring the top of
    // the line to topLeft.
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + metrics.ascent()), text);
    painter.restore();
}

void drawTextCentred(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                     const QColor& color)
{
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    // The line's height, ascent plus descent, is centred first, then the ascent leads down to the
    // baseline. With ascent 9, descent 3 and a centre at y = 20, the top is 14 and the baseline
    // 23.
    const QPointF baseline(rect.center().x() - width / 2,
                           rect.center().y() - (metrics.ascent() + metrics.descent()) / 2 + metrics.ascent());
    painter.drawText(baseline, text);
    painter.restore();
}

double textWidth(const QFont& font, const QString& text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

double widestWordWidth(const QFont& font, const QString& text)
{
    double widest = 0;
    // Runs of spaces yield no empty words, and a text without words gives 0. Only the space
    // character splits; a tab stays part of its word.
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, textWidth(font, word));
    return widest;
}

} // namespace zorv::ui
