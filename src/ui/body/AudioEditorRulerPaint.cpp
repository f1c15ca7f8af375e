/*
 * Draws the time ruler, the level and frequency rulers and the corner label. Each ruler takes its
 * positions from a separate calculation (the time scale, the level items or the frequency marks)
 * and turns them into strokes, fills and text. Painter state is saved and restored around each
 * drawing, and the rulers clip to their own size, so ticks or text that run over an edge are cut
 * there.
 */
#include "ui/body/AudioEditorRulerPaint.h"

#include "editor/AudioEditorModel.h"
#include "settings/AudioEditorTheme.h"
#include "ui/body/AudioEditorFrequencyMarks.h"
#include "ui/body/AudioEditorLevelRulerItems.h"
#include "ui/body/AudioEditorTimeRulerScale.h"
#include "ui/kit/ViewKit.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace zorv::ui {

namespace {

using Key = AudioEditorThemeColor;

constexpr double minorTickFraction = 0.65;
constexpr double sideLabelHeight = 9.0;
constexpr double sideTickWidth = 3.0;

// One line of text right-aligned in a box `boxWidth` wide at x 0, centred in
// the box's height.
void drawRightAligned(QPainter& painter, double boxWidth, double top, double boxHeight, const QString& text,
                      const QFont& font, const QColor& color)
{
    const QFontMetricsF metrics(font);
    // Text wider than the box gets a negative x, so it runs out on the left and its right edge
    // stays in line.
    const double x = boxWidth - metrics.horizontalAdvance(text);
    const double y = top + (boxHeight - metrics.height()) / 2;
    drawTextAt(painter, QPointF(x, y), text, font, color);
}

void fillSideTick(QPainter& painter, QSizeF size, double y, const QColor& color)
{
    painter.fillRect(QRectF(size.width() - sideTickWidth, y, sideTickWidth, 1), color);
}

} // namespace

void paintTimeRuler(QPainter& painter, QSizeF size, const AudioEditorModel& model, const AudioEditorTheme& theme,
                    const std::vector<double>& markerXs)
{
    const AudioEditorModel::Viewport view = model.viewport();
    const AudioEditorTimeUnit unit = model.timeUnit.get();
    // In the samples unit the scale stays in frames and make() does not use the rate, so 1 is
    // enough.
    const int64_t rate = unit == AudioEditorTimeUnit::seconds ? model.buffer.get().sampleRate : 1;
    const auto scale = AudioEditorTimeRulerScale::make(view.start, view.length, size.width(), unit, rate);
    const double height = size.height();

    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    prepareCanvas(painter);
    QPainterPath ticks;
    for (const auto& tick : scale.ticks) {
        // Major ticks span the full height and minor ones the lower 35%: in a 20-point ruler a
        // minor tick runs from 13 to 20.
        ticks.moveTo(tick.x, tick.major ? 0.0 : minorTickFraction * height);
        ticks.lineTo(tick.x, height);
    }
    painter.strokePath(ticks, pen(themeColor(theme, Key::rulerText, 0.8), 1.0));

    const QFont labelFont = monospacedDigitsFont(8.5, FontWeight::medium);
    const QColor text = themeColor(theme, Key::rulerText);
    // Centres the text in the upper 65% of the ruler, the band that the minor ticks leave free.
    const double labelTop = (minorTickFraction * height - QFontMetricsF(labelFont).height()) / 2;
    for (const auto& label : scale.labels)
        drawTextAt(painter, QPointF(label.x + 3, labelTop), QString::fromStdString(label.text), labelFont, text);

    // All triangles share one path. QPainterPath's default odd-even rule would leave a hole where
    // markers less than 8 points apart overlap; the triangles run in the same direction, so a
    // winding fill covers the overlap.
    QPainterPath triangles = windingPath();
    for (double x : markerXs) {
        triangles.moveTo(x - 4, height - 6);
        triangles.lineTo(x + 4, height - 6);
        triangles.lineTo(x, height);
        triangles.closeSubpath();
    }
    painter.fillPath(triangles, themeColor(theme, Key::waveMarker));
    painter.restore();
}

void paintLevelRuler(QPainter& painter, QSizeF size, const AudioEditorModel& model, const AudioEditorTheme& theme)
{
    const auto items = levelRulerItems(model.buffer.get().channels, size.height(),
                                       static_cast<double>(model.verticalZoomDb.get()));
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    prepareCanvas(painter);
    const QFont labelFont = monospacedDigitsFont(7.5, FontWeight::medium);
    const QColor text = themeColor(theme, Key::rulerText);
    const QColor tick = themeColor(theme, Key::rulerText, 0.8);
    for (const auto& item : items) {
        // The text box ends 4 points from the right edge, which leaves 1 point between the label
        // and the 3-point tick.
        drawRightAligned(painter, size.width() - 4, item.labelTop, sideLabelHeight, QString::fromStdString(item.text),
                         labelFont, text);
        fillSideTick(painter, size, item.tickY, tick);
    }
    painter.restore();
}

std::vector<AudioEditorFrequencyMark> frequencyMarks(const AudioEditorModel& model, double height)
{
    const auto& spectral = model.spectral.get();
    const int64_t rate = spectral ? spectral->geometry.sampleRate : model.buffer.get().sampleRate;
    // The int64_t argument selects the overload that takes a sample rate, so this is not a
    // recursive call.
    return frequencyMarks(rate, height);
}

void paintFrequencyRuler(QPainter& painter, QSizeF size, const AudioEditorModel& model,
                         const AudioEditorTheme& theme)
{
    const double height = size.height();
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    prepareCanvas(painter);
    const QFont labelFont = monospacedDigitsFont(7.5, FontWeight::medium);
    const QColor text = themeColor(theme, Key::rulerText);
    const QColor tick = themeColor(theme, Key::rulerText, 0.8);
    for (const auto& mark : frequencyMarks(model, height)) {
        // Labels are centred on their mark but held inside the ruler: at a height of 200, a mark
        // at 198 asks for a top of 193.5 and gets 191. In a ruler lower than 9 points the outer
        // limit wins and the top goes negative.
        const double top = std::min(height - sideLabelHeight, std::max(0.0, mark.y - sideLabelHeight / 2));
        drawRightAligned(painter, size.width() - 5, top, sideLabelHeight, QString::fromStdString(mark.label),
                         labelFont, text);
        // A mark whose y equals height would be drawn just outside the clip, so its 1-point line
        // moves up to the last row.
        fillSideTick(painter, size, std::min(height - 1, std::max(0.0, mark.y)), tick);
    }
    painter.restore();
}

QString rulerCornerText(const AudioEditorModel& model)
{
    return model.spectralEnabled.get() ? QStringLiteral("Hz") : QStringLiteral("dB");
}

void paintRulerCorner(QPainter& painter, QSizeF size, const AudioEditorModel& model, const AudioEditorTheme& theme)
{
    // The text is centred in a box at the painter's origin, so the caller has to translate to the
    // corner first.
    const QString text = rulerCornerText(model);
    painter.save();
    prepareCanvas(painter);
    drawTextCentred(painter, QRectF(QPointF(0, 0), size), text, font(8, FontWeight::semibold),
                    themeColor(theme, Key::rulerText));
    painter.restore();
}

} // namespace zorv::ui
