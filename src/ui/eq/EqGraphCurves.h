#pragma once

#include "dsp/eq/EqAnalyzer.h"
#include "dsp/eq/EqGrid.h"
#include "dsp/eq/EqSettings.h"

#include <QPointF>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace zorv::EqGraphCurves {

// The polylines and polygons of the response graph, in graph points. Every
// curve is evaluated at the same x positions (EqGraphGeometry::samplePositions),
// the x of each point taken as it is, unclamped.

using Polyline = std::vector<QPointF>;

// A response given as dB per frequency, placed at (x, y(dB)) for every x.
Polyline line(const EqGrid& grid, std::span<const double> xs, const std::function<double(double hz)>& dbAtHz);

// The lines of the single cuts and bands, in drawing order: the low cut and
// the high cut when on, then every band that is on with a gain other than 0.
std::vector<Polyline> singleCurves(const EqGrid& grid, const EqSettings& settings, double sampleRate,
                                   std::span<const double> xs);

// The summed response, one point per x.
Polyline summedCurve(const EqGrid& grid, const EqSettings& settings, double sampleRate, std::span<const double> xs);

// The area between a curve and the 0 dB line: closed from (0, h/2) through
// the curve to (last x, h/2).
Polyline summedArea(const EqGrid& grid, const Polyline& curve);

// One analyser spectrum as a filled area rising from the bottom edge, on a
// fixed scale (0 dB at the top edge, -90 dB at the bottom) whatever the dB
// range: none while that spectrum has no data.
std::optional<Polyline> wash(const EqAnalyzer& analyzer, EqAnalyzer::Point point, const EqGrid& grid,
                             std::span<const double> xs, double sampleRate);

} // namespace zorv::EqGraphCurves
