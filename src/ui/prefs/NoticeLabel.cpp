/*
 * Breaks a text into lines with QTextLayout and hands QLabel the result with the newlines already
 * in it. NoticeLabel keeps the whole notice and cuts it afresh on each resize, so a wider label
 * brings words back.
 */
#include "ui/prefs/NoticeLabel.h"

#include <QFontMetricsF>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace zorv::ui {

QString elidedToLines(const QString& text, const QFont& font, double width, int maxLines)
{
    if (text.isEmpty() || maxLines < 1)
        return {};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    int cutAt = -1;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, width));
        // The last line allowed is kept for the elided rest: with maxLines 3, two lines are
        // appended and the third only marks where the rest starts.
        if (lines.size() == maxLines - 1) {
            cutAt = line.textStart();
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    if (cutAt >= 0) {
        const QString rest = text.mid(cutAt).trimmed();
        // A rest that fits the width comes back whole, without an ellipsis.
        lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, std::max(1.0, width)));
    }
    return lines.join(QLatin1Char('\n'));
}

NoticeLabel::NoticeLabel(int maxLines, QWidget* parent)
    : QLabel(parent)
    , maxLines_(maxLines)
{
    setTextFormat(Qt::PlainText);
    // The breaks are already in the text; wrapping again could add lines beyond the limit.
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void NoticeLabel::setNotice(const QString& text)
{
    notice_ = text;
    relayout();
}

QSize NoticeLabel::sizeHint() const
{
    // As wide as the layout allows; as tall as the lines allowed.
    const QFontMetricsF metrics(font());
    // Height is reserved for maxLines_ even when the notice is shorter, so it does not depend on
    // the width.
    const int lines = notice_.isEmpty() ? 0 : maxLines_;
    return {1, static_cast<int>(std::ceil(metrics.lineSpacing() * lines)) + 2};
}

QSize NoticeLabel::minimumSizeHint() const
{
    return sizeHint();
}

void NoticeLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    relayout();
}

void NoticeLabel::relayout()
{
    const QString shown = elidedToLines(notice_, font(), contentsRect().width(), maxLines_);
    if (shown != text())
        setText(shown);
    updateGeometry();
}

} // namespace zorv::ui
