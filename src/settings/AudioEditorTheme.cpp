#include "settings/AudioEditorTheme.h"

namespace zorv {

const AudioEditorTheme& AudioEditorTheme::standard()
{
    static const AudioEditorTheme theme;
    return theme;
}

std::uint32_t AudioEditorTheme::rgba(AudioEditorThemeColor key) const
{
    if (const auto own = colors.find(key))
        return *own;
    if (key == AudioEditorThemeColor::waveMarker) {
        if (const auto accent = colors.find(AudioEditorThemeColor::accentBg))
            return *accent;
    }
    return key.builtInDefault();
}

QColor AudioEditorTheme::color(std::uint32_t rgba)
{
    // QColor keeps 16 bits a channel and widens a byte b to b * 257, which is
    // exactly b / 255 of full scale.
    return QColor(static_cast<int>(rgba >> 24), static_cast<int>((rgba >> 16) & 0xFF),
        static_cast<int>((rgba >> 8) & 0xFF), static_cast<int>(rgba & 0xFF));
}

double AudioEditorTheme::luminance(std::uint32_t rgba)
{
    const double r = static_cast<double>(rgba >> 24);
    const double g = static_cast<double>((rgba >> 16) & 0xFF);
    const double b = static_cast<double>((rgba >> 8) & 0xFF);
    return (0.299 * r + 0.587 * g + 0.114 * b) / 255.0;
}

} // namespace zorv
