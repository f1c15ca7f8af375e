#pragma once

#include "settings/AudioEditorTheme.h"
#include "ui/buttons/EditorButton.h"

#include <QColor>

#include <optional>

namespace zorv {

// The equaliser panel's colours and button radius, derived once from an
// editor theme when the panel is built. Each colour is a theme key's colour;
// some are made opaque, some keep the key's red, green and blue under an
// alpha of their own (the comments give it).
struct EqTheme {
    explicit EqTheme(const AudioEditorTheme& theme);

    // The look of the panel's buttons in these colours, `height` high.
    ui::EditorButtonLook buttonLook(double height, double padding, std::optional<double> minWidth) const;

    // The top bar and its buttons.
    QColor topbarBg;     // topbar_bg, opaque
    QColor buttonBg;     // topbar_button_bg
    QColor buttonBorder; // topbar_button_border
    QColor buttonText;   // topbar_button_text
    QColor accentBg;     // accent_bg
    QColor accentFg;     // accent_fg
    double buttonRadius; // the theme's buttonRadius

    // The response graph.
    QColor graphBg;     // wave_bg, opaque
    QColor graphGrid;   // wave_fg, alpha 0x1C
    QColor graphText;   // wave_fg, alpha 0x99
    QColor zeroLine;    // wave_fg, alpha 0x55
    QColor curve;       // wave_fg
    QColor curveFill;   // wave_fg, alpha 0x16
    QColor bandCurve;   // wave_fg, alpha 0x55
    QColor node;        // wave_fg
    QColor nodeOff;     // wave_fg, alpha 0x66
    QColor nodeActive;  // wave_marker
    QColor infoText;    // wave_fg, alpha 0xB3
    QColor analyzerIn;  // eq_analyzer_in
    QColor analyzerOut; // eq_analyzer_out

    // The band strip.
    QColor bandTitle; // topbar_button_text
    QColor knobBody;  // accent_bg
    QColor knobDial;  // accent_fg
    QColor knobRing;  // ruler_bg, opaque
    QColor knobLabel; // topbar_button_text

    friend bool operator==(const EqTheme&, const EqTheme&) = default;
};

} // namespace zorv
