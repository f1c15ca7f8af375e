/*
 * Converts between frequency or level and graph coordinates, and supplies the grid's lines and
 * texts. The horizontal conversions are inverses of each other and need a non-zero width to be so.
 * Nothing is clamped, so values outside the graph give coordinates outside it.
 */
#include "dsp/eq/EqGrid.h"

#include "platform/text/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

const double lnThousand = std::log(1000.0);

// A whole number of hertz or kilohertz, rounded half away from zero.
std::string whole(double value)
{
    return platform::formatC("%.0f", std::round(value));
}

} // namespace

double EqGrid::xForHz(double hz) const
{
    // 200 Hz lies a third of the way across: ln 10 / ln 1000 = 1/3.
    return width * std::log(hz / 20) / lnThousand;
}

double EqGrid::hzForX(double x) const
{
    return 20 * std::pow(1000.0, x / width);
}

double EqGrid::yForDb(double db) const
{
    return height * (0.5 - db / (2 * dbRange));
}

std::vector<double> EqGrid::dbLines() const
{
    const double step = dbRange <= 6 ? 1 : dbRange <= 12 ? 3 : dbRange <= 20 ? 5 : 10;
    std::vector<double> lines;
    // The small margin keeps a line off the graph's edge: a range of 20 gives 5, 10 and 15, each
    // with its negative.
    for (int k = 1; k * step < dbRange - 1e-9; ++k) {
        lines.push_back(k * step);
        lines.push_back(-k * step);
    }
    return lines;
}

std::vector<double> EqGrid::minorHz()
{
    std::vector<double> lines;
    for (double decade : {10.0, 100.0, 1000.0, 10000.0}) {
        for (int m = 2; m <= 9; ++m) {
            const double hz = m * decade;
            // Exact comparison works because these products are whole numbers a double holds
            // exactly.
            const bool labeled = std::find(labeledHz.begin(), labeledHz.end(), hz) != labeledHz.end();
            if (hz >= 20 && hz <= 20000 && !labeled)
                lines.push_back(hz);
        }
    }
    return lines;
}

std::string EqGrid::label(double hz)
{
    // Decided on the unrounded value: 999.6 Hz reads "1000", not "1k".
    if (hz >= 1000) {
        const double k = hz / 1000;
        // 2000 gives "2k", 1500 gives "1.5k".
        return k == std::round(k) ? whole(k) + "k" : platform::formatC("%.1fk", k);
    }
    return whole(hz);
}

std::string EqGrid::readout(double hz)
{
    if (hz >= 10000)
        return platform::formatC("%.1f kHz", hz / 1000);
    if (hz >= 1000)
        return platform::formatC("%.2f kHz", hz / 1000);
    if (hz >= 100)
        return whole(hz) + " Hz";
    return platform::formatC("%.1f Hz", hz);
}

} // namespace zorv
