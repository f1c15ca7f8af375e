/*
 * Turns a buffer's length and sample rate into the analysis grid, and maps band positions to
 * frequencies on a logarithmic axis whose span bandFrequency takes from bandOctaves.
 */
#include "dsp/spectral/AudioEditorSpectralGeometry.h"

#include <algorithm>
#include <cmath>

namespace zorv::AudioEditorSpectral {

namespace {

// A long file gets at most this many columns; a short one a column per hop.
constexpr int64_t maxColumns = 24000;

int64_t ceilDiv(int64_t a, int64_t b)
{
    return a <= 0 ? 0 : (a + b - 1) / b;
}

} // namespace

double bandOctaves(int64_t sampleRate)
{
    return std::max(1.0, std::log2(static_cast<double>(sampleRate) / 2.0 / lowestBandHz));
}

double bandFrequency(double position, int64_t sampleRate)
{
    return lowestBandHz * std::exp2(position / 255.0 * bandOctaves(sampleRate));
}

Geometry::Geometry(int64_t frameCount, int64_t sampleRate)
    : sampleRate(sampleRate)
    , frameCount(frameCount)
{
    fftSize = sampleRate <= 50000 ? 2048 : sampleRate <= 100000 ? 4096 : 8192;
    hop = fftSize / 4;
    // At 48 kHz, 28,800,000 frames give max(1200, 512) = 1200 frames a column and so 24000
    // columns; an empty buffer still gets one.
    columnFrames = std::max(ceilDiv(frameCount, maxColumns), hop);
    columns = std::max<int64_t>(1, ceilDiv(frameCount, columnFrames));
}

ColumnRange ColumnRange::united(ColumnRange other) const
{
    return {std::min(lower, other.lower), std::max(upper, other.upper)};
}

} // namespace zorv::AudioEditorSpectral
