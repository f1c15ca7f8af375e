/*
 * Draws one line of text in a widget whose size hint is measured from that text. Measuring and
 * painting both take their font from shownFont, so letter spacing counts equally in each. Setters
 * that affect the size also tell the layout, while colour and opacity only repaint.
 */
#include "ui/kit/AudioEditorTextLabel.h"

#include "ui/kit/ViewKit.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zorv::ui {

AudioEditorTextLabel::AudioEditorTextLabel(const QString& text, const QFont& font, const QColor& color,
                                           QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , font_(font)
    , color_(color)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Fixed both ways, so a layout gives the label its size hint and neither stretches nor
    // squeezes it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AudioEditorTextLabel::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    updateGeometry();
    update();
}

void AudioEditorTextLabel::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void AudioEditorTextLabel::setOpacity(double opacity)
{
    opacity_ = opacity;
    update();
}

void AudioEditorTextLabel::setLetterSpacing(double points)
{
    letterSpacing_ = points;
    updateGeometry();
    update();
}

void AudioEditorTextLabel::setMinimumTextWidth(double width)
{
    // No repaint is requested: the text starts at x = 0 whatever the width.
    minimumWidth_ = width;
    updateGeometry();
}

QFont AudioEditorTextLabel::shownFont() const
{
    QFont font = font_;
    if (letterSpacing_ != 0.0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing_);
    return font;
}

QSize AudioEditorTextLabel::sizeHint() const
{
    const QFont font = shownFont();
    const QFontMetricsF metrics(font);
    const double width = std::max(minimumWidth_, textWidth(font, text_));
    // Rounded up, since a width of 40.2 cut to 40 could clip the last glyph.
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.ascent() + metrics.descent()))};
}

void AudioEditorTextLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    prepareCanvas(painter);
    const QFont font = shownFont();
    const QFontMetricsF metrics(font);
    // Centres the line vertically: a height of 20 with 14 of ascent plus descent leaves 3 above.
    const double top = (height() - (metrics.ascent() + metrics.descent())) / 2;
    drawTextAt(painter, QPointF(0, top), text_, font, withOpacity(color_, opacity_));
}

} // namespace zorv::ui
