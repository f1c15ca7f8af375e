#pragma once

class QWidget;

namespace zorv {

class ThemeStore;

// The look every window of the application takes from the current theme:
// the theme's topbar_bg, opaque, as the window background, and text colours
// of the light or dark appearance that background calls for (light when its
// luminance is at least 0.5).
namespace WindowTheme {

void apply(QWidget& window, const ThemeStore& themes);

} // namespace WindowTheme
} // namespace zorv
