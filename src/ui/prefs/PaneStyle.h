#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QAbstractScrollArea;
class QLabel;
class QWidget;

namespace zorv::ui {

// The look the preference panes share: the small explanatory texts under
// their controls, the orange of warnings and notices, and how short their
// lists may become.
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

// The fewest rows a pane's scrolling list keeps where the window gives up
// height to fit a small screen.
inline constexpr int minimumListRows = 3;
// Keeps `list` tall enough for `minimumListRows` rows of `rowHeight`.
void keepMinimumRows(QAbstractScrollArea& list, int rowHeight);

} // namespace PaneStyle
} // namespace zorv::ui
