#pragma once

#include "settings/AudioEditorTheme.h"
#include "settings/AudioEditorThemeColor.h"

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>

class QPainter;

namespace zorv::ui {

// The one place where the editor's views get their colours, pens, fills and
// fonts, so that every view draws with the same conventions: a "point" is a
// device-independent pixel, pens have flat caps and miter joins, shapes made
// of several sub-paths fill by the winding rule, fonts are sized in pixels.

// --- Colours ---------------------------------------------------------------

// The display colour of 0xRRGGBBAA with its own alpha times `opacity`.
QColor rgbaColor(std::uint32_t rgba, double opacity = 1.0);
// The same with the alpha byte replaced by 0xFF first, then times `opacity`.
QColor opaqueRgbaColor(std::uint32_t rgba, double opacity = 1.0);
// The theme's colour for `key` (its alpha kept) times `opacity`.
QColor themeColor(const AudioEditorTheme& theme, AudioEditorThemeColor key, double opacity = 1.0);
// The theme's colour for `key` made fully opaque, then times `opacity`.
QColor opaqueThemeColor(const AudioEditorTheme& theme, AudioEditorThemeColor key, double opacity = 1.0);
// `color` with its alpha multiplied by `opacity` (clamped to 0 ... 1).
QColor withOpacity(QColor color, double opacity);

// --- Pens and fills --------------------------------------------------------

// A solid pen: flat caps, miter joins, miter limit 10 (in line widths).
QPen pen(const QColor& color, double width = 1.0);
// The same pen dashed: `on` points drawn, `off` points skipped, phase 0.
QPen dashedPen(const QColor& color, double width, double on, double off);
// A solid pen with round caps and round joins (miter limit 10).
QPen roundPen(const QColor& color, double width);
// An empty path that fills by the non-zero winding rule, so overlapping
// sub-paths are filled once.
QPainterPath windingPath();

// Antialiased drawing of shapes and text, as every canvas of the editor does.
void prepareCanvas(QPainter& painter);

// --- Rounded boxes ---------------------------------------------------------

// The rectangle `frame` with corners rounded to `radius`.
QPainterPath roundedBox(const QRectF& frame, double radius);
// The line a 1-point pen draws along that box's edge just inside it: half a
// point in, with its corners half a point tighter.
QPainterPath roundedBoxBorder(const QRectF& frame, double radius);
// The box filled with `fill` (a fill rather than a clip, whose antialiased
// edge would thin the border) and its border drawn inside in `border`.
void paintRoundedBox(QPainter& painter, const QRectF& frame, double radius, const QColor& fill, const QColor& border);

// --- Fonts -----------------------------------------------------------------

enum class FontWeight { regular, medium, semibold, bold };

// The application's font family at `pixelSize` pixels (rounded to whole
// pixels, at least 1) and the given weight.
QFont font(double pixelSize, FontWeight weight = FontWeight::regular);
// The same, asking for digits of one width (numbers that change in place
// then keep their length; the bundled sans-serif face has such digits).
QFont monospacedDigitsFont(double pixelSize, FontWeight weight = FontWeight::regular);

// --- Text ------------------------------------------------------------------

// Draws one line of text with its top-left corner at `topLeft`.
void drawTextAt(QPainter& painter, QPointF topLeft, const QString& text, const QFont& font, const QColor& color);
// Draws one line of text centred on `rect`'s centre (it may overflow it).
void drawTextCentred(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                     const QColor& color);
// The width of one line of text in points.
double textWidth(const QFont& font, const QString& text);
// The width of the text's widest word (words split at spaces): the narrowest
// a text wrapped at word boundaries can be.
double widestWordWidth(const QFont& font, const QString& text);

} // namespace zorv::ui
