/*
 * Draws a theme as a miniature editor window. The static paint needs only a painter, a theme and a
 * border colour, so a swatch can be drawn without a widget; paintEvent calls it with the widget's
 * own theme and the palette's Mid colour. The strips stack from the top and fill the height
 * exactly, 7 + 18 + 4 = 29.
 */
#include "ui/prefs/ThemeSwatch.h"

#include "ui/kit/ViewKit.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <utility>

namespace zorv::ui {
namespace {

using Key = AudioEditorThemeColor;

// One stroke for each point of the swatch's width, and the middle at half of waveHeight; both must
// change along with the sizes in the class.
constexpr int strokeCount = 56;
constexpr double waveMiddle = 9;

QPainterPath waveformStrokes()
{
    QPainterPath path;
    for (int x = 0; x < strokeCount; ++x) {
        const double a = ThemeSwatch::strokeAmplitude(x);
        path.moveTo(x, waveMiddle - a);
        path.lineTo(x, waveMiddle + a);
    }
    return path;
}

void paintWaveArea(QPainter& painter, const AudioEditorTheme& theme, const QRectF& area)
{
    painter.fillRect(area, opaqueThemeColor(theme, Key::waveBg));
    painter.fillRect(QRectF(area.left() + ThemeSwatch::selectionLeft, area.top(), ThemeSwatch::selectionWidth,
                            area.height()),
                     themeColor(theme, Key::waveSelection));
    // The strokes are built from the origin, so the painter moves to the area's corner for them.
    // The cursor is placed in the area's own coordinates again and needs the restore first.
    painter.save();
    painter.translate(area.topLeft());
    painter.strokePath(waveformStrokes(), pen(themeColor(theme, Key::waveFg), 0.7));
    painter.restore();
    painter.fillRect(QRectF(area.left() + ThemeSwatch::cursorLeft, area.top(), 1, area.height()),
                     themeColor(theme, Key::waveCursor));
}

} // namespace

ThemeSwatch::ThemeSwatch(AudioEditorTheme theme, QWidget* parent)
    : QWidget(parent)
    , theme_(std::move(theme))
{
    setFixedSize(size.toSize());
}

// Stays below 7, so strokes around the middle at 9 never leave the 18 high area. At x = 2 it is 7
// × 0.985 × 0.971, about 6.7.
double ThemeSwatch::strokeAmplitude(int x)
{
    return 7.0 * std::abs(std::sin(0.7 * x)) * (1.0 - x / 70.0);
}

void ThemeSwatch::paint(QPainter& painter, const AudioEditorTheme& theme, const QColor& border)
{
    const QRectF bounds(QPointF(0, 0), size);
    const QPainterPath outline = roundedBox(bounds, cornerRadius);

    painter.save();
    // Intersecting keeps a clip the caller has already set.
    painter.setClipPath(outline, Qt::IntersectClip);
    painter.fillRect(QRectF(0, 0, size.width(), toolBarHeight), opaqueThemeColor(theme, Key::topbarBg));
    paintWaveArea(painter, theme, QRectF(0, toolBarHeight, size.width(), waveHeight));
    painter.fillRect(QRectF(0, toolBarHeight + waveHeight, size.width(), rulerHeight),
                     themeColor(theme, Key::rulerBg));
    // The border's outer half would fall outside the clip: drawn inside.
    painter.strokePath(outline, pen(border, 2.0));
    painter.restore();
}

void ThemeSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    prepareCanvas(painter);
    paint(painter, theme_, palette().color(QPalette::Mid));
}

} // namespace zorv::ui
