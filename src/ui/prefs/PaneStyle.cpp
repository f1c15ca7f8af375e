/*
 * Holds the shared fonts, colours and label set-up of the preference panes, with calloutLabel() as
 * the common base of the explanatory and warning texts.
 */
#include "ui/prefs/PaneStyle.h"

#include "ui/kit/ViewKit.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QPalette>
#include <QSizePolicy>
#include <QWidget>

namespace zorv::ui {

QFont PaneStyle::calloutFont()
{
    return font(12);
}

QColor PaneStyle::secondaryColor(const QWidget& widget)
{
    return withOpacity(widget.palette().color(QPalette::WindowText), 0.6);
}

QColor PaneStyle::warningColor()
{
    return QColor(0xFF, 0x95, 0x00);
}

QLabel* PaneStyle::calloutLabel(const QString& text, QWidget* parent, const QColor& color)
{
    auto* label = new QLabel(text, parent);
    label->setFont(calloutFont());
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    // Edits a copy of the label's own palette, so the other colour roles stay as they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // Wrapped labels report their height for the width they get, so the
    // layout gives them every line.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

QLabel* PaneStyle::secondaryLabel(const QString& text, QWidget* parent)
{
    // Without a parent there is no palette to fade, so plain gray is used.
    return calloutLabel(text, parent, parent ? secondaryColor(*parent) : QColor(Qt::gray));
}

void PaneStyle::keepMinimumRows(QAbstractScrollArea& list, int rowHeight)
{
    // The frame counts at top and bottom: rows of 20 with a frame width of 1 give 3 * 20 + 2 = 62.
    list.setMinimumHeight(minimumListRows * rowHeight + 2 * list.frameWidth());
}

} // namespace zorv::ui
