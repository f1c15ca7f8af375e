/*
 * Shows a single line of text whose sizing and elision depend on the style's fills flag. A new
 * text and a new width can both change whether the text is cut, so setText() and resizeEvent()
 * each refresh the tooltip, while painting works out the shown text afresh.
 */
#include "ui/loop/LoopPanelText.h"

#include "ui/kit/ViewKit.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zorv::ui {

LoopPanelText::LoopPanelText(const QString& text, Style style, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , style_(std::move(style))
{
    // A note keeps the pointer, for the tooltip of a text cut short.
    if (!style_.fills)
        setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(style_.fills ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LoopPanelText::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    // The size hint depends on the text, so the layout must measure again.
    updateGeometry();
    updateToolTip();
    update();
}

bool LoopPanelText::elided() const
{
    // Strictly wider, so a text that fits exactly is shown whole.
    return style_.fills && textWidth(style_.font, text_) > width();
}

QString LoopPanelText::shownText() const
{
    if (!elided())
        return text_;
    return QFontMetricsF(style_.font).elidedText(text_, Qt::ElideRight, width());
}

void LoopPanelText::updateToolTip()
{
    if (!style_.fills)
        return;
    // An empty tip clears the one left from a narrower width.
    const QString tip = elided() ? text_ : QString();
    if (toolTip() != tip)
        setToolTip(tip);
}

void LoopPanelText::resizeEvent(QResizeEvent*)
{
    updateToolTip();
}

QSize LoopPanelText::sizeHint() const
{
    const double w = std::max(style_.minWidth, textWidth(style_.font, text_));
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(QFontMetricsF(style_.font).height()))};
}

QSize LoopPanelText::minimumSizeHint() const
{
    // A zero minimum width lets the row shrink a note below its text's width, which is when
    // elision takes effect.
    if (style_.fills)
        return {0, sizeHint().height()};
    return sizeHint();
}

void LoopPanelText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    prepareCanvas(painter);
    painter.setFont(style_.font);
    painter.setPen(style_.color);
    painter.drawText(QRectF(rect()), static_cast<int>(style_.alignment | Qt::AlignVCenter) | Qt::TextSingleLine,
                     shownText());
}

} // namespace zorv::ui
