#pragma once

#include <cstdint>

// The spectral engine: the spectrogram of a buffer, a gain mask painted on it
// and the resynthesis of the masked audio. Its pieces live in the
// AudioEditorSpectral*.h headers; AudioEditorSpectral.h includes them all.
namespace zorv::AudioEditorSpectral {

// Rows of the spectrogram and of the mask: bands on a logarithmic frequency
// axis from 40 Hz (band 0) to the Nyquist frequency (band 255).
inline constexpr int bandCount = 256;
inline constexpr double lowestBandHz = 40.0;

// Octaves the band axis spans at a sample rate (at least 1).
double bandOctaves(int64_t sampleRate);

// The frequency of a fractional band position 0 ... 255 at a sample rate.
double bandFrequency(double position, int64_t sampleRate);

// The time-frequency grid of a buffer: the transform size and hop of the
// analysis and resynthesis, and the columns of the spectrogram and mask.
struct Geometry {
    int64_t sampleRate = 0;
    int64_t frameCount = 0;
    int64_t fftSize = 0;      // window length
    int64_t hop = 0;          // frames between resynthesis windows
    int64_t columnFrames = 0; // frames per column
    int64_t columns = 1;      // at least 1

    Geometry() = default;
    Geometry(int64_t frameCount, int64_t sampleRate);

    friend bool operator==(const Geometry&, const Geometry&) = default;
};

// A closed range of columns, lower <= upper.
struct ColumnRange {
    int64_t lower = 0;
    int64_t upper = 0;

    // The smallest closed range holding both.
    ColumnRange united(ColumnRange other) const;

    friend bool operator==(const ColumnRange&, const ColumnRange&) = default;
};

} // namespace zorv::AudioEditorSpectral
