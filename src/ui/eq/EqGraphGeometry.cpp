/*
 * Maps between settings and positions in the response graph, as free functions without state.
 * grid() takes the ruler off the width, and the conversions work on the grid it returns.
 * handlePoint() places a node by its frequency and gain, and nearestNode() measures the distance
 * to those same points, so the handle drawn and the handle grabbed agree.
 */
#include "ui/eq/EqGraphGeometry.h"

#include "platform/text/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace zorv::EqGraphGeometry {

EqGrid grid(double width, double height, double dbRange, double rulerWidth)
{
    return EqGrid{std::max(1.0, width - rulerWidth), height, dbRange};
}

double xForHz(const EqGrid& grid, double hz)
{
    return grid.xForHz(std::max(1.0, hz));
}

double hzAtX(const EqGrid& grid, double x)
{
    const double width = std::max(1.0, grid.width);
    return EqGrid{width, grid.height, grid.dbRange}.hzForX(std::clamp(x, 0.0, width));
}

std::vector<double> samplePositions(const EqGrid& grid)
{
    // The division is cut to a whole number: a width of 301 gives m = 151, hence 152 positions
    // from 0 to 302.
    const auto m = static_cast<int64_t>(grid.width / 2) + 1;
    std::vector<double> xs;
    xs.reserve(static_cast<std::size_t>(m) + 1);
    for (int64_t i = 0; i <= m; ++i)
        xs.push_back(2.0 * static_cast<double>(i));
    return xs;
}

double crispLine(double position)
{
    // At one pixel per point, a 1-point line at 10.3 goes to 10.5 and covers 10 to 11 exactly
    // instead of parts of two pixels.
    return std::round(position) + 0.5;
}

bool nodeIsOn(const EqSettings& settings, int64_t node)
{
    if (node == -1)
        return settings.lowCut.on;
    if (node == -2)
        return settings.highCut.on;
    if (node >= 0 && static_cast<std::size_t>(node) < settings.bands.size())
        return settings.bands[static_cast<std::size_t>(node)].on;
    return node == -3;
}

namespace {

// Lower bound first, then the upper one (std::clamp would assert on an empty range).
double insetClamp(double value, double extent)
{
    return std::min(std::max(value, handleInset), extent - handleInset);
}

} // namespace

const EqBand* nodeBand(const EqSettings& settings, int64_t node)
{
    if (node < 0 || static_cast<std::size_t>(node) >= settings.bands.size())
        return nullptr;
    // The pointer leads into the settings passed in and must not be used after they are gone.
    return &settings.bands[static_cast<std::size_t>(node)];
}

double nodeFrequency(const EqSettings& settings, int64_t node)
{
    if (node == -1)
        return settings.lowCut.freqHz;
    if (node == -2)
        return settings.highCut.freqHz;
    const EqBand* band = nodeBand(settings, node);
    return band ? band->freqHz : 1000.0;
}

QPointF handlePoint(const EqGrid& grid, const EqSettings& settings, int64_t node)
{
    double db = settings.gainDb;
    // A band that is off sits at the output gain alone, like a cut: with an output of 2 dB and a
    // band of 3 dB the handle is at 5 dB when on and at 2 dB when off.
    if (const EqBand* band = nodeBand(settings, node); band && band->on)
        db += band->gainDb;
    return {insetClamp(xForHz(grid, nodeFrequency(settings, node)), grid.width),
            insetClamp(grid.yForDb(db), grid.height)};
}

int64_t nearestNode(const EqGrid& grid, const EqSettings& settings, QPointF point)
{
    int64_t best = graphNodes.front();
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int64_t node : graphNodes) {
        const QPointF handle = handlePoint(grid, settings, node);
        const double distance = std::hypot(handle.x() - point.x(), handle.y() - point.y());
        if (distance < bestDistance) {
            best = node;
            bestDistance = distance;
        }
    }
    return best;
}

QString handleNumber(int64_t node)
{
    return QString::number(node == -2 ? 6 : node + 2);
}

std::vector<RulerMark> rulerMarks(const EqGrid& grid)
{
    std::vector<RulerMark> marks;
    for (double db : grid.dbLines()) {
        const auto whole = static_cast<int64_t>(db);
        // The minus comes with the number itself, so only positive values need a sign in the
        // format.
        const std::string text = platform::formatC(whole > 0 ? "+%lld" : "%lld", static_cast<long long>(whole));
        marks.push_back({db, QString::fromStdString(text)});
    }
    marks.push_back({0, QStringLiteral("0")});
    return marks;
}

} // namespace zorv::EqGraphGeometry
