#pragma once

#include "dsp/eq/EqGrid.h"
#include "dsp/eq/EqSettings.h"

#include <QPointF>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace zorv::EqGraphGeometry {

// Where things lie in the equaliser's response graph, in the graph's own
// points (origin top-left, y down). The graph area is the view without the dB
// ruler on its right; frequency runs logarithmically across it (20 Hz at 0,
// 20 kHz at its width), gain linearly down it (+range at the top).

// The handles in drawing order, later ones on top: low cut, bands 0 ... 3,
// high cut. The nearest-handle search walks them in the same order.
inline constexpr std::array<int64_t, 6> graphNodes{-1, 0, 1, 2, 3, -2};

// Half the side of the square inside the graph area that holds every handle.
inline constexpr double handleInset = 4;

// The grid of a graph `width` x `height` whose ruler is `rulerWidth` wide:
// the area left of the ruler, never narrower than 1 point.
EqGrid grid(double width, double height, double dbRange, double rulerWidth);

// x of a frequency; frequencies below 1 Hz count as 1 Hz.
double xForHz(const EqGrid& grid, double hz);
// The frequency at x, x first held to the graph area.
double hzAtX(const EqGrid& grid, double x);

// The x positions every curve and analyser wash is evaluated at: one every
// 2 points from 0 to the first even position past the area's right edge.
std::vector<double> samplePositions(const EqGrid& grid);

// A 1-point line's position on a pixel centre: rounded half away from zero,
// then moved by half a point.
double crispLine(double position);

// Whether a node's cut or band is switched on; the output gain (-3) always is.
bool nodeIsOn(const EqSettings& settings, int64_t node);

// A node's handle: at the cut's or band's frequency and at the output gain
// (plus the band's gain when the band is on), held 4 points inside the area;
// the lower bound is applied first, so an area under 8 points keeps the upper.
QPointF handlePoint(const EqGrid& grid, const EqSettings& settings, int64_t node);

// The band a graph node stands for (nodes 0 ... 3), or none for the cuts and
// for nodes the settings do not hold.
const EqBand* nodeBand(const EqSettings& settings, int64_t node);
// A node's frequency: its cut's or band's, else 1 kHz.
double nodeFrequency(const EqSettings& settings, int64_t node);

// The node whose handle is nearest to `point`, however far away it is; on
// equal distances the one earlier in graphNodes wins.
int64_t nearestNode(const EqGrid& grid, const EqSettings& settings, QPointF point);

// The number drawn over a handle: 1 for the low cut, 2 ... 5 for the bands,
// 6 for the high cut.
QString handleNumber(int64_t node);

// The dB ruler's texts, in the ruler's order (the grid's dB lines, then 0):
// "0", "+5", "-10".
struct RulerMark {
    double db;
    QString text;
};
std::vector<RulerMark> rulerMarks(const EqGrid& grid);

} // namespace zorv::EqGraphGeometry
