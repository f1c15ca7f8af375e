/*
 * Maps brushes to and from their stored words, and turns a brush and intensity into a linear gain;
 * the displayed text is derived from that same gain.
 */
#include "dsp/spectral/AudioEditorSpectralBrush.h"

#include "audio/buffer/Decibel.h"
#include "platform/text/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace zorv::AudioEditorSpectral {

std::string_view rawValue(Brush brush)
{
    return brush == Brush::attenuate ? "attenuate" : "accentuate";
}

std::optional<Brush> brushFromRaw(std::string_view raw)
{
    if (raw == "attenuate")
        return Brush::attenuate;
    if (raw == "accentuate")
        return Brush::accentuate;
    return std::nullopt;
}

float passGain(Brush brush, int intensity)
{
    const float t = static_cast<float>(std::clamp(intensity, 0, 100)) / 100.0f;
    if (brush == Brush::accentuate)
        return static_cast<float>(dbToGain(t * 12.0f));
    // Linear in gain, whereas accentuate is linear in decibels: intensity 50 gives 0.5 here, but
    // +6 dB there.
    return 1.0f - t;
}

std::string levelText(Brush brush, int intensity)
{
    const float gain = passGain(brush, intensity);
    if (gain <= 0.0f)
        return "-\u221E dB";
    const double db = gainToDb(gain);
    // Smaller values would round to a signed zero such as "+0.0 dB".
    if (std::abs(db) < 0.05)
        return "0 dB";
    return platform::formatC("%+.1f dB", db);
}

} // namespace zorv::AudioEditorSpectral
