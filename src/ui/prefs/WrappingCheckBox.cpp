#include "ui/prefs/WrappingCheckBox.h"

#include "ui/kit/ViewKit.h"

#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <cmath>

namespace zorv::ui {

namespace {

constexpr int unboundedHeight = 1 << 20;

} // namespace

WrappingCheckBox::WrappingCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappingCheckBox::lineHeight() const
{
    return QCheckBox::sizeHint().height();
}

int WrappingCheckBox::textLeft() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this) +
           style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
}

// The wrapped text's rectangle in a check box `width` wide.
QRect WrappingCheckBox::textBounds(int width) const
{
    const QFontMetrics metrics(font());
    const int left = textLeft();
    const int available = std::max(1, width - left);
    const QRect lines = metrics.boundingRect(QRect(0, 0, available, unboundedHeight), Qt::TextWordWrap, text());
    // The first line sits where the one-line check box has its text.
    const int top = std::max(0, (lineHeight() - metrics.height()) / 2);
    return {left, top, available, lines.height()};
}

QSize WrappingCheckBox::minimumSizeHint() const
{
    // As narrow as the widest word allows.
    return {textLeft() + static_cast<int>(std::ceil(widestWordWidth(font(), text()))), lineHeight()};
}

bool WrappingCheckBox::hasHeightForWidth() const
{
    return true;
}

int WrappingCheckBox::heightForWidth(int width) const
{
    const QRect bounds = textBounds(width);
    return std::max(lineHeight(), bounds.bottom() + 1 + bounds.top());
}

void WrappingCheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The box beside the first line; the text drawn wrapped beside it.
    option.text.clear();
    option.rect.setHeight(lineHeight());
    painter.drawControl(QStyle::CE_CheckBox, option);
    painter.drawItemText(textBounds(width()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, palette(), isEnabled(),
                         text(), QPalette::WindowText);
}

bool WrappingCheckBox::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

} // namespace zorv::ui
