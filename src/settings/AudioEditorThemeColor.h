#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zorv {

// The 23 named colours of an editor theme. A key's raw value is also its
// member name in theme files, so the spellings never change.
//
// Declaration order matters: theme colour objects are read and written in
// the order of allCases().
class AudioEditorThemeColor {
public:
    enum class Case : std::uint8_t {
        topbarBg, topbarButtonBg, topbarButtonBorder, topbarButtonText,
        topbarActionBg, topbarActionBorder, topbarActionText,
        accentBg, accentFg,
        rulerBg, rulerText,
        waveBg, waveFg, waveGrid, waveSelection, waveCursor, wavePlayhead, waveMarker,
        infoText, dialogBg, dialogText,
        eqAnalyzerIn, eqAnalyzerOut,
    };
    using enum Case;

    static constexpr std::size_t count = 23;

    constexpr AudioEditorThemeColor(Case value) noexcept : value_(value) {}

    // The key whose raw value is exactly `rawValue` (case-sensitive), else none.
    static std::optional<AudioEditorThemeColor> fromRawValue(std::string_view rawValue);
    static const std::array<AudioEditorThemeColor, count>& allCases();

    constexpr Case value() const noexcept { return value_; }
    // The position in allCases().
    constexpr std::size_t index() const noexcept { return static_cast<std::size_t>(value_); }

    std::string_view rawValue() const;
    // The colour (0xRRGGBBAA) a theme without this key draws with. For
    // waveMarker this is the plain fallback; a theme's own accentBg comes
    // first (AudioEditorTheme::rgba).
    std::uint32_t builtInDefault() const;

    friend constexpr bool operator==(AudioEditorThemeColor, AudioEditorThemeColor) = default;

private:
    Case value_;
};

} // namespace zorv
