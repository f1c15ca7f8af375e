/*
 * Derives the panel's colours from an editor theme and hands them to the buttons as a ready look.
 * Each colour is taken through one of three helpers: the key as it stands, the key under another
 * alpha, or the key made opaque. The results are plain values, so a change of editor theme needs a
 * new EqTheme.
 */
#include "ui/eq/EqTheme.h"

#include <cstdint>

namespace zorv {

namespace {

using Key = AudioEditorThemeColor;

QColor keyColor(const AudioEditorTheme& theme, Key key)
{
    return AudioEditorTheme::color(theme.rgba(key));
}

// The key's red, green and blue under the alpha byte `alpha`.
QColor keyColor(const AudioEditorTheme& theme, Key key, std::uint32_t alpha)
{
    // The alpha sits in the lowest byte, so the mask clears it before the new one is put in:
    // 0x112233FF with alpha 0x1C becomes 0x1122331C.
    return AudioEditorTheme::color((theme.rgba(key) & 0xFFFFFF00u) | (alpha & 0xFFu));
}

QColor opaque(const AudioEditorTheme& theme, Key key)
{
    // Used for the backgrounds and the knob's ring, where a translucent key would let whatever
    // lies beneath show through.
    return keyColor(theme, key, 0xFF);
}

} // namespace

EqTheme::EqTheme(const AudioEditorTheme& theme)
    : topbarBg(opaque(theme, Key::topbarBg)),
      buttonBg(keyColor(theme, Key::topbarButtonBg)),
      buttonBorder(keyColor(theme, Key::topbarButtonBorder)),
      buttonText(keyColor(theme, Key::topbarButtonText)),
      accentBg(keyColor(theme, Key::accentBg)),
      accentFg(keyColor(theme, Key::accentFg)),
      buttonRadius(theme.buttonRadius),
      graphBg(opaque(theme, Key::waveBg)),
      graphGrid(keyColor(theme, Key::waveFg, 0x1C)),
      graphText(keyColor(theme, Key::waveFg, 0x99)),
      zeroLine(keyColor(theme, Key::waveFg, 0x55)),
      curve(keyColor(theme, Key::waveFg)),
      curveFill(keyColor(theme, Key::waveFg, 0x16)),
      bandCurve(keyColor(theme, Key::waveFg, 0x55)),
      node(keyColor(theme, Key::waveFg)),
      nodeOff(keyColor(theme, Key::waveFg, 0x66)),
      nodeActive(keyColor(theme, Key::waveMarker)),
      infoText(keyColor(theme, Key::waveFg, 0xB3)),
      analyzerIn(keyColor(theme, Key::eqAnalyzerIn)),
      analyzerOut(keyColor(theme, Key::eqAnalyzerOut)),
      bandTitle(keyColor(theme, Key::topbarButtonText)),
      knobBody(keyColor(theme, Key::accentBg)),
      knobDial(keyColor(theme, Key::accentFg)),
      knobRing(opaque(theme, Key::rulerBg)),
      knobLabel(keyColor(theme, Key::topbarButtonText))
{
}

// An empty `minWidth` is passed on as it is; the top bar's buttons use that, while the dB-range
// chip gives a number.
ui::EditorButtonLook EqTheme::buttonLook(double height, double padding, std::optional<double> minWidth) const
{
    ui::EditorButtonLook look;
    look.bg = buttonBg;
    look.text = buttonText;
    look.border = buttonBorder;
    look.accentBg = accentBg;
    look.accentFg = accentFg;
    look.radius = buttonRadius;
    look.height = height;
    look.padding = padding;
    look.minWidth = minWidth;
    return look;
}

} // namespace zorv
