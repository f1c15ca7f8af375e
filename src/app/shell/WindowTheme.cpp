/*
 * Derives a palette from the theme's top bar background and appearance and sets it on the window;
 * it starts from the window's own palette, so roles not set here keep their colours.
 */
#include "app/shell/WindowTheme.h"

#include "settings/ThemeStore.h"

#include <QPalette>
#include <QWidget>

namespace zorv::WindowTheme {

void apply(QWidget& window, const ThemeStore& themes)
{
    const QColor background = themes.topbarBackground();
    const bool dark = themes.appearance() == ThemeStore::Appearance::dark;
    const QColor text = dark ? QColor(0xf2, 0xf2, 0xf2) : QColor(0x1a, 0x1a, 0x1a);
    QPalette palette = window.palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Button})
        palette.setColor(role, background);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, text);
    // lighter(130) multiplies the HSV value by 1.3, so 100 becomes 130, while a black background
    // stays black.
    palette.setColor(QPalette::Base, dark ? background.lighter(130) : background.lighter(110));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
}

} // namespace zorv::WindowTheme
