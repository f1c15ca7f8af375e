#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace zorv::ui {

// The look the preference panes share: the small explanatory texts under
// their controls and the orange of warnings and notices.
namespace PaneStyle {

// The font of explanatory texts, a little smaller than the controls'.
QFont calloutFont();
// Secondary text: the widget palette's text colour, faded.
QColor secondaryColor(const QWidget& widget);
// Warnings and conflict notices.
QColor warningColor();

// A label of explanatory text in the callout font and `color`, wrapped at
// the available width and as tall as its wrapped text (never cut short).
QLabel* calloutLabel(const QString& text, QWidget* parent, const QColor& color);
// The same in the secondary colour of `parent`.
QLabel* secondaryLabel(const QString& text, QWidget* parent);

} // namespace PaneStyle
} // namespace zorv::ui
