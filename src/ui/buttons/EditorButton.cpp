/*
 * Measures, draws and runs the themed buttons and the segments of choice groups. A label is a pair
 * of closures, one giving its size and one painting it in a given colour, so the same button code
 * serves text, symbols and the loop icon. Size hints come from the look or style together with the
 * label. On a paint event the widget passes its actual size and pressed state to a paint function
 * that needs no widget and can draw on other canvases too. Clicks reach the stored action through
 * Qt's clicked signal.
 */
#include "ui/buttons/EditorButton.h"

#include "ui/kit/ViewKit.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zorv::ui {

namespace {

QSize wholePoints(QSizeF size)
{
    // Rounded up so that a fraction never cuts off the label: 61.2 by 24 becomes 62 by 24.
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

} // namespace

EditorButtonLabel EditorButtonLabel::text(const QString& text, const QFont& face)
{
    // Both closures keep their own copies of the text and font, and the size is measured anew at
    // each call.
    return {[text, face] { return QSizeF(textWidth(face, text), QFontMetricsF(face).height()); },
            [text, face](QPainter& painter, const QRectF& rect, const QColor& color) {
                drawTextCentred(painter, rect, text, face, color);
            }};
}

EditorButtonLabel EditorButtonLabel::title(const QString& text, double pixelSize)
{
    return EditorButtonLabel::text(text, font(pixelSize, FontWeight::semibold));
}

EditorButtonLabel EditorButtonLabel::symbol(EditorIcons::Symbol symbol, double pixelSize)
{
    return {[symbol, pixelSize] { return EditorIcons::symbolSize(symbol, pixelSize); },
            [symbol, pixelSize](QPainter& painter, const QRectF& rect, const QColor& color) {
                EditorIcons::paintSymbol(painter, symbol, rect, pixelSize, color);
            }};
}

EditorButtonLabel EditorButtonLabel::loopIcon()
{
    return {[] { return EditorIcons::loopIconSize; },
            [](QPainter& painter, const QRectF& rect, const QColor& color) {
                EditorIcons::paintLoopIcon(painter, rect, color);
            }};
}

EditorButton::EditorButton(EditorButtonLook look, EditorButtonLabel label, QWidget* parent)
    : QAbstractButton(parent)
    , look_(std::move(look))
    , label_(std::move(label))
{
    setFocusPolicy(Qt::NoFocus);
    // The action is looked up at click time, so one set or replaced later takes effect without
    // connecting again. An empty one is skipped.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_)
            action_();
    });
}

void EditorButton::setLook(EditorButtonLook look)
{
    look_ = std::move(look);
    // Padding, height and minimum width belong to the look, so the layout has to ask for the size
    // again, not just repaint.
    updateGeometry();
    update();
}

void EditorButton::setLabel(EditorButtonLabel label)
{
    label_ = std::move(label);
    updateGeometry();
    update();
}

void EditorButton::setActive(bool active)
{
    if (active_ == active)
        return;
    active_ = active;
    // The highlight changes colours only, so a repaint is enough and the layout is left alone.
    update();
}

QSizeF EditorButton::sizeFor(const EditorButtonLook& look, const EditorButtonLabel& label)
{
    // With a padding of 10 and a minimum of 64, a label 30 wide gives 50 and the button stays at
    // 64, while a label 50 wide makes it 70.
    const double natural = label.size().width() + 2 * look.padding;
    return {std::max(look.minWidth.value_or(0.0), natural), look.height};
}

QSize EditorButton::sizeHint() const
{
    return wholePoints(sizeFor(look_, label_));
}

namespace {

void paintLook(QPainter& painter, QSizeF size, const EditorButtonLook& look, const EditorButtonLabel& label,
               bool highlighted)
{
    painter.save();
    prepareCanvas(painter);
    const QRectF frame(QPointF(0, 0), size);
    // When highlighted, the border takes the background's accent colour, so no separate outline
    // shows.
    paintRoundedBox(painter, frame, look.radius, highlighted ? look.accentBg : look.bg,
        highlighted ? look.accentBg : look.border);
    label.paint(painter, frame, highlighted ? look.accentFg : look.text);
    painter.restore();
}

} // namespace

void EditorButton::paint(QPainter& painter, QSizeF size, const EditorButtonLook& look,
                         const EditorButtonLabel& label, bool highlighted, bool enabled)
{
    if (enabled) {
        paintLook(painter, size, look, label, highlighted);
        return;
    }
    // Disabled, the button as a whole is drawn at 0.35: composed first, so
    // its background does not show through its border and label.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage layer(wholePoints(size * ratio), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    QPainter layerPainter(&layer);
    paintLook(layerPainter, size, look, label, highlighted);
    // Painting on the layer has to be finished before the layer is drawn as an image.
    layerPainter.end();
    painter.save();
    // Multiplied in, not replaced, so the opacity set by the caller still counts: 0.5 becomes
    // 0.175.
    painter.setOpacity(painter.opacity() * disabledOpacity);
    painter.drawImage(QPointF(0, 0), layer);
    painter.restore();
}

void EditorButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Being pressed highlights the button without touching active_, so letting go shows the stored
    // state again.
    paint(painter, QSizeF(size()), look_, label_, active_ || isDown(), isEnabled());
}

QSizeF SegmentStyle::sizeFor(const EditorButtonLabel& label) const
{
    // A set width replaces the natural one even when it is smaller, unlike a button's minWidth. A
    // label 30 wide with a padding of 6 gives 42, but a width of 28 gives 28.
    return {width.value_or(label.size().width() + 2 * padding), height};
}

void SegmentStyle::paint(QPainter& painter, QSizeF size, const EditorButtonLabel& label, bool pressed) const
{
    const bool highlighted = selected || pressed;
    painter.save();
    prepareCanvas(painter);
    const QRectF frame(QPointF(0, 0), size);
    // Without a highlight nothing is filled, so whatever lies behind the segment stays visible.
    if (highlighted)
        painter.fillRect(frame, accentBg);
    label.paint(painter, frame, highlighted ? accentFg : text);
    painter.restore();
}

SegmentButton::SegmentButton(SegmentStyle style, EditorButtonLabel label, QWidget* parent)
    : QAbstractButton(parent)
    , style_(std::move(style))
    , label_(std::move(label))
{
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_)
            action_();
    });
}

void SegmentButton::setStyle(SegmentStyle style)
{
    style_ = std::move(style);
    // A new style can change the width, padding or height, so the layout is told as well.
    updateGeometry();
    update();
}

QSize SegmentButton::sizeHint() const
{
    return wholePoints(style_.sizeFor(label_));
}

void SegmentButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The pressed state comes from the widget and the selected state from the style; either one
    // highlights.
    style_.paint(painter, QSizeF(size()), label_, isDown());
}

} // namespace zorv::ui
