/*
 * Lays out and paints the status line, with the status text on the left and the readout at the
 * right edge, and handles clicks and tips on the level. One function computes the rectangles from
 * the size and the current texts, and painting, clicks and tips all use it, so the sensitive area
 * matches the level as drawn. Widths depend on the texts, so the geometry is recomputed each time
 * and not stored. The measuring helpers and the drawing helpers must agree on fonts, gaps and
 * padding.
 */
#include "ui/view/AudioEditorStatusBar.h"

#include "editor/AudioEditorModel.h"
#include "ui/kit/ViewKit.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <array>

namespace zorv::ui {

namespace {

constexpr double kFontSize = 10;
constexpr double kRowSpacing = 10;   // between status text, spacer and readout
constexpr double kMinSpacer = 10;
constexpr double kFieldSpacing = 12; // between readout fields
constexpr double kLabelGap = 4;      // between a field's label and value
constexpr double kBadgePadX = 5;
constexpr double kBadgePadY = 2;
constexpr double kBadgeRadius = 3;
constexpr double kLabelOpacity = 0.6;

QFont fieldFont()
{
    return monospacedDigitsFont(kFontSize, FontWeight::medium);
}

QFont badgeFont()
{
    return monospacedDigitsFont(kFontSize, FontWeight::bold);
}

double lineHeight(const QFont& font)
{
    // Ascent plus descent, without the font's leading, so text centred by this height has no extra
    // space below it.
    const QFontMetricsF metrics(font);
    return metrics.ascent() + metrics.descent();
}

QString badgeText(const AudioEditorLevelText& level)
{
    return QStringLiteral("Level ") + level.value;
}

// Has to match drawField, which places label, gap and value in the same way; otherwise
// neighbouring fields drift or overlap.
double fieldWidth(const QString& label, const QString& value)
{
    return textWidth(fieldFont(), label) + kLabelGap + textWidth(fieldFont(), value);
}

double levelFieldWidth(const AudioEditorLevelText& level)
{
    // The badge draws label and value as one bold string, so it has padding on both sides in place
    // of the label gap.
    if (level.clipped)
        return textWidth(badgeFont(), badgeText(level)) + 2 * kBadgePadX;
    return fieldWidth(QStringLiteral("Level"), level.value);
}

struct Field {
    QString label;
    QString value;
};

// The order here is the order on screen, for both measuring and drawing.
std::array<Field, 4> positionFields(const AudioEditorReadoutTexts& texts)
{
    return {Field{QStringLiteral("Cursor"), texts.cursor}, Field{QStringLiteral("Start"), texts.start},
            Field{QStringLiteral("End"), texts.end}, Field{QStringLiteral("Length"), texts.length}};
}

void drawField(QPainter& painter, double x, double midY, const Field& field, const QColor& color)
{
    const QFont font = fieldFont();
    // midY is the line's vertical centre, and drawing starts half a line height above it.
    const double top = midY - lineHeight(font) / 2;
    drawTextAt(painter, QPointF(x, top), field.label, font, withOpacity(color, kLabelOpacity));
    drawTextAt(painter, QPointF(x + textWidth(font, field.label) + kLabelGap, top), field.value, font, color);
}

void drawBadge(QPainter& painter, const QRectF& rect, const AudioEditorLevelText& level)
{
    QPainterPath shape;
    shape.addRoundedRect(rect, kBadgeRadius, kBadgeRadius);
    painter.fillPath(shape, AudioEditorStatusBar::clipRed());
    const QFont font = badgeFont();
    drawTextAt(painter, QPointF(rect.left() + kBadgePadX, rect.center().y() - lineHeight(font) / 2),
               badgeText(level), font, Qt::white);
}

} // namespace

// The readout is measured first and set against the right margin; the status text gets the room
// left over. With a width of 800, margins of 10 and a readout of 400, the readout starts at 390
// and the text may run from 10 to 360, which leaves two row gaps and the smallest spacer between
// them.
AudioEditorStatusBarGeometry statusBarGeometry(QSizeF size, double sideMargin, const AudioEditorReadoutTexts& texts)
{
    const double midY = size.height() / 2;
    double readoutWidth = levelFieldWidth(texts.level);
    for (const Field& field : positionFields(texts))
        readoutWidth += kFieldSpacing + fieldWidth(field.label, field.value);

    AudioEditorStatusBarGeometry geometry;
    const double readoutLeft = size.width() - sideMargin - readoutWidth;
    // A clipped level makes its own rectangle taller by the badge's padding, while the readout
    // keeps the height of plain text. Both are centred on midY.
    const double height = texts.level.clipped ? lineHeight(badgeFont()) + 2 * kBadgePadY : lineHeight(fieldFont());
    geometry.readout = QRectF(readoutLeft, midY - lineHeight(fieldFont()) / 2, readoutWidth, lineHeight(fieldFont()));
    geometry.levelField = QRectF(readoutLeft, midY - height / 2, levelFieldWidth(texts.level), height);
    const double textRoom = readoutLeft - 2 * kRowSpacing - kMinSpacer - sideMargin;
    // In a narrow window the room would turn negative, so it stops at 0. The readout does not
    // shrink and can then begin left of the view.
    geometry.statusText = QRectF(sideMargin, midY - lineHeight(fieldFont()) / 2, std::max(0.0, textRoom),
                                 lineHeight(fieldFont()));
    return geometry;
}

AudioEditorStatusBar::AudioEditorStatusBar(AudioEditorModel& model, const AudioEditorTheme& theme,
                                           const AudioEditorLayout& layout, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , theme_(theme)
    , layout_(layout)
    , observed_(this)
{
    setMouseTracking(false);
}

void AudioEditorStatusBar::setStatusText(const QString& text)
{
    // An unchanged text causes no repaint.
    if (text == statusText_)
        return;
    statusText_ = text;
    update();
}

QColor AudioEditorStatusBar::clipRed()
{
    static const QColor red = QColor::fromRgbF(168.0f / 255.0f, 0.0f, 25.0f / 255.0f, 1.0f);
    return red;
}

QString AudioEditorStatusBar::levelToolTip()
{
    return QStringLiteral("Highest level heard while playing. Click to reset.");
}

AudioEditorStatusBarGeometry AudioEditorStatusBar::geometryNow() const
{
    // Takes the model's values at the moment of the call, so a click is tested against the current
    // width of the level field.
    return statusBarGeometry(size(), layout_.sideMargin, readoutTexts(model_));
}

void AudioEditorStatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    prepareCanvas(painter);
    // The model is read inside run so that those reads are observed; a read moved out of draw
    // would not be.
    observed_.run([&] { draw(painter); });
}

void AudioEditorStatusBar::draw(QPainter& painter)
{
    painter.fillRect(rect(), themeColor(theme_, AudioEditorThemeColor::rulerBg));
    // Read once and used for both the geometry and the drawing, so the rectangles fit the very
    // strings that are painted.
    const AudioEditorReadoutTexts texts = readoutTexts(model_);
    const AudioEditorStatusBarGeometry geometry = statusBarGeometry(size(), layout_.sideMargin, texts);
    const QColor info = themeColor(theme_, AudioEditorThemeColor::infoText);
    const double midY = height() / 2.0;

    // The status text uses the ordinary font; the readout's font has digits of equal width, so
    // changing numbers do not shift it as much.
    const QFont font = ui::font(kFontSize, FontWeight::medium);
    const QString shown =
        QFontMetricsF(font).elidedText(statusText_, Qt::ElideRight, geometry.statusText.width());
    drawTextAt(painter, geometry.statusText.topLeft(), shown, font, info);

    // The badge fills the whole rectangle, while the plain field needs just its left edge and the
    // centre line.
    if (texts.level.clipped)
        drawBadge(painter, geometry.levelField, texts.level);
    else
        drawField(painter, geometry.levelField.left(), midY, {QStringLiteral("Level"), texts.level.value}, info);

    // Starts after the level, whether badge or plain, and repeats the gaps and widths that
    // statusBarGeometry added up. The last field therefore ends at the right margin; a change to
    // one sum needs the same change in the other.
    double x = geometry.levelField.right();
    for (const Field& field : positionFields(texts)) {
        x += kFieldSpacing;
        drawField(painter, x, midY, field, info);
        x += fieldWidth(field.label, field.value);
    }
}

void AudioEditorStatusBar::mousePressEvent(QMouseEvent* event)
{
    // Setting no level makes the readout show the dash and drops the badge. Other presses go to
    // QWidget, which ignores them so that the parent can take them.
    if (event->button() == Qt::LeftButton && geometryNow().levelField.contains(event->position())) {
        // Writing none over none tells nobody.
        model_.maxLevel.set(std::nullopt);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

bool AudioEditorStatusBar::event(QEvent* event)
{
    // The tip belongs to the level field alone, so it is tested against the same rectangle as a
    // click. Elsewhere on the bar a tip still showing is hidden. Both cases return true, which
    // keeps QWidget from handling the event as well.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (geometryNow().levelField.contains(help->pos()))
            QToolTip::showText(help->globalPos(), levelToolTip(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace zorv::ui
