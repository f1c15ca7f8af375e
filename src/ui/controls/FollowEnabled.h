#pragma once

#include <functional>

class QWidget;

namespace zorv::ui {

// Keeps a widget's enabled state equal to `enabled()`, evaluated now and again
// whenever an observable property it read changes. The follower lives as a
// child of the widget.
void followEnabled(QWidget* widget, std::function<bool()> enabled);

} // namespace zorv::ui
