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
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(style_.fills ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LoopPanelText::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    updateGeometry();
    update();
}

QString LoopPanelText::shownText() const
{
    if (!style_.fills)
        return text_;
    return QFontMetricsF(style_.font).elidedText(text_, Qt::ElideRight, width());
}

QSize LoopPanelText::sizeHint() const
{
    const double w = std::max(style_.minWidth, textWidth(style_.font, text_));
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(QFontMetricsF(style_.font).height()))};
}

QSize LoopPanelText::minimumSizeHint() const
{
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
