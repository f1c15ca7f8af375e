/*
 * Builds the point lists that the graph painter strokes and fills. The response curves go through
 * line(), which converts each x to a frequency, asks a callback for the dB and maps that to y;
 * singleCurves() and summedCurve() differ in the callbacks they pass. summedArea() and wash() add
 * baseline points at both ends and leave the closing edge to the caller.
 */
#include "ui/eq/EqGraphCurves.h"

#include "dsp/eq/EqBandKind.h"
#include "dsp/eq/EqBiquad.h"
#include "dsp/eq/EqResponse.h"
#include "ui/eq/EqGraphGeometry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace zorv::EqGraphCurves {

Polyline line(const EqGrid& grid, std::span<const double> xs, const std::function<double(double hz)>& dbAtHz)
{
    Polyline points;
    points.reserve(xs.size());
    // hzAtX() holds x to the graph, but the point keeps its own x, so samples past the right edge
    // repeat the level of the edge.
    for (double x : xs)
        points.emplace_back(x, grid.yForDb(dbAtHz(EqGraphGeometry::hzAtX(grid, x))));
    return points;
}

std::vector<Polyline> singleCurves(const EqGrid& grid, const EqSettings& settings, double sampleRate,
                                   std::span<const double> xs)
{
    std::vector<Polyline> curves;
    if (settings.lowCut.on)
        curves.push_back(line(grid, xs, [&](double hz) { return EqResponse::lowCutDb(settings, hz, sampleRate); }));
    if (settings.highCut.on)
        curves.push_back(line(grid, xs, [&](double hz) { return EqResponse::highCutDb(settings, hz, sampleRate); }));
    const std::size_t count = std::min<std::size_t>(4, settings.bands.size());
    for (std::size_t i = 0; i < count; ++i) {
        const EqBand& band = settings.bands[i];
        if (!band.on || band.gainDb == 0)
            continue;
        // One section serves all samples of the band. Capturing it by reference works because
        // line() calls the callback only before it returns.
        const EqBiquad section(eqBandKind(static_cast<int64_t>(i)), band.freqHz, band.gainDb, band.q, sampleRate);
        curves.push_back(line(grid, xs, [&](double hz) { return section.magnitudeDb(hz, sampleRate); }));
    }
    return curves;
}

Polyline summedCurve(const EqGrid& grid, const EqSettings& settings, double sampleRate, std::span<const double> xs)
{
    return line(grid, xs, [&](double hz) { return EqResponse::totalDb(settings, hz, sampleRate); });
}

Polyline summedArea(const EqGrid& grid, const Polyline& curve)
{
    Polyline area;
    if (curve.empty())
        return area;
    area.reserve(curve.size() + 2);
    area.emplace_back(0, grid.height / 2);
    area.insert(area.end(), curve.begin(), curve.end());
    area.emplace_back(curve.back().x(), grid.height / 2);
    return area;
}

std::optional<Polyline> wash(const EqAnalyzer& analyzer, EqAnalyzer::Point point, const EqGrid& grid,
                             std::span<const double> xs, double sampleRate)
{
    const std::optional<std::vector<double>> levels = analyzer.curve(point, grid, xs, sampleRate);
    // The loop below indexes the levels by the position in xs, so the lengths must match; the
    // empty test also keeps xs.back() valid.
    if (!levels || levels->empty() || levels->size() != xs.size())
        return std::nullopt;
    Polyline area;
    area.reserve(xs.size() + 2);
    area.emplace_back(0, grid.height);
    // With a height of 300, -30 dB lies at y 100; levels above 0 dB get a negative y.
    for (std::size_t i = 0; i < xs.size(); ++i)
        area.emplace_back(xs[i], -(*levels)[i] / 90 * grid.height);
    area.emplace_back(xs.back(), grid.height);
    return area;
}

} // namespace zorv::EqGraphCurves
