#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorv::AudioEditorSpectral {

// What a brush stroke does to the cells under it.
enum class Brush {
    attenuate,
    accentuate,
};

// "attenuate" / "accentuate", the persisted form; any other text is no brush.
std::string_view rawValue(Brush brush);
std::optional<Brush> brushFromRaw(std::string_view raw);

// The highest gain the brush writes (+12 dB).
inline constexpr float maxGain = 3.9810717f;
// The smallest per-pass gain whose logarithm the brush uses (-96 dB).
inline constexpr float floorGain = 1.5848931e-5f;

// The gain one pass of the brush applies at an intensity 0 ... 100 (held to
// that range): attenuate 1 ... 0, accentuate 1 ... +12 dB.
float passGain(Brush brush, int intensity);

// The spectral bar's text for that gain: "-∞ dB", "0 dB" or "%+.1f dB".
std::string levelText(Brush brush, int intensity);

} // namespace zorv::AudioEditorSpectral
