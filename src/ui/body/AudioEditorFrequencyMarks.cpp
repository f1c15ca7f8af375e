/*
 * Places round frequencies on a logarithmic axis by turning each into a row from 0 to 255 and the
 * row into a distance from the top edge. Candidates rise in frequency, so y falls and each needs
 * comparing only with the last mark kept.
 */
#include "ui/body/AudioEditorFrequencyMarks.h"

#include "platform/text/NumberFormat.h"
#include "ui/kit/FrameMapping.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zorv::ui {

namespace {

constexpr std::array<int, 9> candidateHz = {50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
// The lowest band of the spectrogram and the number of band steps above it.
constexpr double lowestHz = 40.0;
constexpr double topRow = 255.0;
constexpr double minGap = 12.0;

std::string frequencyLabel(int hz)
{
    return hz >= 1000 ? platform::formatC("%dk", hz / 1000) : platform::formatC("%d", hz);
}

} // namespace

std::vector<AudioEditorFrequencyMark> frequencyMarks(int64_t sampleRate, double height)
{
    std::vector<AudioEditorFrequencyMark> marks;
    const double nyquist = static_cast<double>(sampleRate) / 2.0;
    const double limit = 0.97 * nyquist;
    // At 48000 Hz the span is log2(24000 / 40), about 9.23 octaves. 1000 Hz lies 4.64 octaves up,
    // so in a 200-point view its y is about 99.4 and rounds to 99. The minimum of 1 keeps the
    // divisor positive at very low rates.
    const double span = std::max(1.0, std::log2(nyquist / lowestHz));
    for (int hz : candidateHz) {
        const double f = hz;
        if (!(f < limit))
            continue;
        const double row = f > lowestHz ? topRow * std::min(1.0, std::log2(f / lowestHz) / span) : 0.0;
        const double y = height * (1.0 - row / topRow);
        if (!marks.empty() && marks.back().y - y < minGap)
            continue;
        marks.push_back({frequencyLabel(hz), roundHalfAway(y)});
    }
    return marks;
}

} // namespace zorv::ui
