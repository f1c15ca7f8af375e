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
    QSizePolicy policy(style_.fills ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    policy.setHeightForWidth(style_.fills);
    setSizePolicy(policy);
}

void LoopPanelText::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    updateGeometry();
    updateToolTip();
    update();
}

LoopPanelText::Fit LoopPanelText::fitIn(double width) const
{
    if (!style_.fills || textWidth(style_.font, text_) <= width)
        return Fit::oneLine;
    // Wrapping helps only while every word fits the width.
    return widestWordWidth(style_.font, text_) > width ? Fit::elided : Fit::wrapped;
}

QString LoopPanelText::shownText() const
{
    return shownText(fitIn(width()));
}

QString LoopPanelText::shownText(Fit fit) const
{
    if (fit != Fit::elided)
        return text_;
    return QFontMetricsF(style_.font).elidedText(text_, Qt::ElideRight, width());
}

bool LoopPanelText::hasHeightForWidth() const
{
    return style_.fills;
}

int LoopPanelText::heightForWidth(int width) const
{
    const QFontMetricsF metrics(style_.font);
    if (fitIn(width) != Fit::wrapped)
        return static_cast<int>(std::ceil(metrics.height()));
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text_);
    return static_cast<int>(std::ceil(bounds.height()));
}

void LoopPanelText::updateToolTip()
{
    if (!style_.fills)
        return;
    const QString tip = fitIn(width()) == Fit::elided ? text_ : QString();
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
    const Fit fit = fitIn(width());
    const int wrap = fit == Fit::wrapped ? Qt::TextWordWrap : Qt::TextSingleLine;
    painter.drawText(QRectF(rect()), static_cast<int>(style_.alignment | Qt::AlignVCenter) | wrap, shownText(fit));
}

} // namespace zorv::ui
