#pragma once

#include "dsp/spectral/AudioEditorSpectralBrush.h"
#include "dsp/spectral/AudioEditorSpectralGeometry.h"
#include "dsp/spectral/AudioEditorSpectralMask.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zorv::AudioEditorSpectral {

// A pointer position in mask coordinates (column, band).
struct StrokePoint {
    double x = 0.0;
    double y = 0.0;

    friend bool operator==(const StrokePoint&, const StrokePoint&) = default;
};

// One brush stroke in progress, from pointer-down to release or cancel. It
// paints soft elliptical dabs on a working copy of the mask it started from.
//
// Within one pass (a run of consecutive dabs that each touch a cell) a cell's
// gain is multiplied by factor^(highest weight reached), so a full-weight
// pass multiplies it by exactly `factor`; the next pass multiplies again.
// Main thread only.
class Stroke {
public:
    // factor: the per-pass gain of the brush at its intensity (passGain).
    Stroke(std::shared_ptr<const Mask> base, Brush brush, float factor);

    Stroke(const Stroke&) = delete;
    Stroke& operator=(const Stroke&) = delete;

    // Adds one dab centred on (column, band) with the given radii, all in mask
    // coordinates. Counts as a dab even when it reaches no cell.
    void dab(double column, double band, double radiusColumns, double radiusBands);

    const std::shared_ptr<const Mask> base; // never changed
    const std::shared_ptr<Mask> mask;       // the working copy the dabs change
    const Brush brush;
    const float factor;

    std::vector<float> coverage;   // per cell: highest weight in its current pass
    std::vector<uint8_t> reviving; // per cell: silent when an accentuating pass reached it
    std::vector<int32_t> lastDab;  // per cell: number of the last dab that touched it
    int32_t dabCount = 0;

    // Columns changed since the stroke began.
    std::optional<ColumnRange> dirty;
    // Columns changed since the caller last took them (the caller resets it).
    std::optional<ColumnRange> pending;
    // The last painted pointer position, kept by the caller.
    std::optional<StrokePoint> lastPoint;

private:
    bool paintCell(std::size_t cell, double weight, int32_t dabNumber, float lnFactor);
};

} // namespace zorv::AudioEditorSpectral
