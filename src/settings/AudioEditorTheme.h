#pragma once

#include "settings/AudioEditorThemeColor.h"
#include "settings/AudioEditorThemeColors.h"

#include <QColor>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QJsonValue;

namespace zorv {

// The colours an editor window draws with and the corner radius of its bar
// buttons. Colours are carried as 0xRRGGBBAA (alpha in the low byte, 0xFF
// opaque) and become display colours only when drawn: color(theme.rgba(key)).
//
// A theme need not hold every key: a missing key draws with its built-in
// default, so the empty theme (standard()) is a complete dark theme.
struct AudioEditorTheme {
    AudioEditorThemeColors colors;
    // Points; theme files carry it as "topbar_button_radius".
    double buttonRadius = 2.0;

    // No colours of its own and a radius of 2.
    static const AudioEditorTheme& standard();

    // The colour to draw key with: the theme's own, else (for waveMarker) the
    // theme's own accentBg, else the built-in default.
    std::uint32_t rgba(AudioEditorThemeColor key) const;

    // The sRGB display colour of 0xRRGGBBAA, each channel its byte / 255.
    static QColor color(std::uint32_t rgba);

    // Perceived brightness 0...1 of 0xRRGGBBAA, alpha ignored; below 0.5 is dark.
    static double luminance(std::uint32_t rgba);

    // Equal keys and colours and an equal radius (a NaN radius equals nothing).
    friend bool operator==(const AudioEditorTheme&, const AudioEditorTheme&) = default;

    // --- The colour object of theme files ---

    // The colour a JSON value spells: "#RRGGBB" (opaque) or "#RRGGBBAA",
    // either letter case, with spaces and tabs around it allowed. Nothing for
    // any other value, a missing one (undefined) included.
    static std::optional<std::uint32_t> rgbaFrom(const QJsonValue& value);

    struct ParsedColors {
        // All 23 keys.
        AudioEditorThemeColors colors;
        // "audio_editor.<key>" for each key that was not read, in key order.
        std::vector<std::string> skipped;
        // How many keys were read (0...23).
        int recognized = 0;
    };
    // Reads a colour object. Anything but a JSON object reads as an empty one.
    // A key that cannot be read takes the fallback's colour, else its
    // built-in default (waveMarker: the accentBg just read or defaulted).
    static ParsedColors parse(const QJsonValue& object, const AudioEditorThemeColors& fallback);

    // The 25 lines (no line ends) of the colour object as theme files hold it,
    // "<indent>\"audio_editor\": {" ... "<indent>},", every key in order. The
    // closing line keeps its "," for a caller to drop when it is the last member.
    static std::vector<std::string> exportLines(const AudioEditorThemeColors& colors, std::string_view indent);

    // The text exportLines writes for a colour: "#rrggbb" when opaque, else
    // "#rrggbbaa"; rgbaFrom reads either back as the same value.
    static std::string colorText(std::uint32_t rgba);
};

} // namespace zorv
