#pragma once

#include "dsp/spectral/AudioEditorSpectralGeometry.h"
#include "dsp/spectral/AudioEditorSpectralMask.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zorv::AudioEditorSpectral {

// What a render of a column range recomputes, worked out before any
// transform: the short-time frames (frame f covers the N samples from
// f x hop - (N - hop)), the output samples, and which columns the frames
// read are all unity or all silent.
struct RenderPlan {
    int64_t fa = 0, fb = 0; // the frames computed, fa ... fb
    int64_t s0 = 0, s1 = 0; // the output samples, s0 ..< s1
    int64_t colA = 0;       // the column of unity[0] and silent[0]
    std::vector<uint8_t> unity;  // per column from colA: every gain is 1
    std::vector<uint8_t> silent; // per column from colA: every gain is 0

    // Nothing when the columns influence no frame. `columns` is within the
    // mask; the mask is the geometry's.
    static std::optional<RenderPlan> make(const Geometry& g, const Mask& mask, ColumnRange columns);

    int64_t frameStart(int64_t f) const { return f * hop_ - (fftSize_ - hop_); }
    bool isUnity(int64_t column) const { return flag(unity, column); }
    bool isSilent(int64_t column) const { return flag(silent, column); }

private:
    bool flag(const std::vector<uint8_t>& flags, int64_t column) const;
    void findColumnFlags(const Geometry& g, const Mask& mask);

    int64_t hop_ = 1;
    int64_t fftSize_ = 1;
};

// The columns between which a frame interpolates its gains: the frame centre
// (in samples) taken as a column position (column c's centre at (c + 0.5) x
// columnFrames), held to the mask's columns.
struct FrameColumns {
    int64_t c0 = 0;
    int64_t c1 = 0;
    float frac = 0.0f;

    FrameColumns(double centre, const Geometry& g);
};

// For every FFT bin 0 ... N/2 its place on the band axis: the band below it
// (0 ... 254) and the weight of the band above.
struct BinBand {
    int band = 0;
    float weight = 0.0f;
};
std::vector<BinBand> binBands(int64_t sampleRate, int64_t fftSize);

} // namespace zorv::AudioEditorSpectral
