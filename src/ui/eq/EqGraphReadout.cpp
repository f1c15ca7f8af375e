/*
 * Turns the settings and a node number into the one line of text the graph's readout shows.
 * shownNode picks the node, with an edit winning over a hover, and text formats it: the cuts and
 * the output gain have the fixed numbers -1 to -3, while 0 and up index the bands. Nothing is kept
 * between calls.
 */
#include "ui/eq/EqGraphReadout.h"

#include "dsp/eq/EqGrid.h"
#include "platform/text/NumberFormat.h"

#include <cstddef>

namespace zorv::EqGraphReadout {

std::optional<int64_t> shownNode(std::optional<int64_t> activeNode, std::optional<EqKnobID> hoverKnob)
{
    if (activeNode)
        return activeNode;
    if (hoverKnob)
        return hoverKnob->node;
    return std::nullopt;
}

QString gainText(double db)
{
    // A negative zero would read "+-0.0 dB": it is shown as the zero it equals.
    if (db == 0)
        db = 0;
    return QString::fromStdString(platform::formatC("%s%.1f dB", db >= 0 ? "+" : "", db));
}

namespace {

QString hzText(double hz)
{
    return QString::fromStdString(EqGrid::readout(hz));
}

QString qText(double q)
{
    // Ten and above share one fixed text without decimals, so 12.5 also reads "Q 10".
    if (q >= 10)
        return QStringLiteral("Q 10");
    return QString::fromStdString(platform::formatC("Q %.2f", q));
}

} // namespace

QString text(const EqSettings& settings, int64_t node)
{
    if (node == -3)
        return QStringLiteral("GAIN   ") + gainText(settings.gainDb);
    if (node == -1)
        return QStringLiteral("LOW CUT   ") + hzText(settings.lowCut.freqHz) + QStringLiteral("   36 dB/oct");
    if (node == -2)
        return QStringLiteral("HIGH CUT   ") + hzText(settings.highCut.freqHz) + QStringLiteral("   24 dB/oct");
    // An index can name a band the settings no longer hold, so it is checked before the vector is
    // read.
    if (node < 0 || static_cast<std::size_t>(node) >= settings.bands.size())
        return {};
    const EqBand& band = settings.bands[static_cast<std::size_t>(node)];
    return hzText(band.freqHz) + QStringLiteral("   ") + gainText(band.gainDb) + QStringLiteral("   ") + qText(band.q);
}

} // namespace zorv::EqGraphReadout
