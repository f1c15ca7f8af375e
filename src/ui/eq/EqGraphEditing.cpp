/*
 * Turns pointer events on the response graph into edits of the model's settings. The first
 * changed() of a press picks the nearest node and starts a drag; that event and the later ones go
 * through EqGraphDrag::step(), whose result is stored in the model. ended() drops the drag and the
 * active node but keeps the last grabbed node, which doubleTapped() can then still use after the
 * release.
 */
#include "ui/eq/EqGraphEditing.h"

#include "dsp/eq/EqModel.h"
#include "ui/eq/EqGraphGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace zorv {

namespace {

// Frequency and Q are dragged as logarithms, so equal movements multiply by equal factors: 20 Hz
// to 20 kHz is a factor of 1000, Q 0.1 to 10 one of 100.
const double lnThousand = std::log(1000.0);
const double lnHundred = std::log(100.0);

} // namespace

EqGraphDrag EqGraphDrag::begin(const EqSettings& settings, int64_t node, bool shiftHeld)
{
    const EqBand* band = EqGraphGeometry::nodeBand(settings, node);
    const double gain = band ? band->gainDb : 0.0;
    const double q = band ? band->q : cutQ;
    return EqGraphDrag{node, shiftHeld, false, QSizeF(0, 0), std::log(EqGraphGeometry::nodeFrequency(settings, node)), gain,
                       std::log(q)};
}

std::optional<EqSettings> EqGraphDrag::step(const EqSettings& current, const EqGrid& grid, QSizeF t,
                                            EqGraphModifiers modifiers)
{
    if (!moved && std::abs(t.width()) < deadZone && std::abs(t.height()) < deadZone) {
        // Movement inside the dead zone is used up here, so the value does not jump when the zone
        // is left: after 1.5 points, an event at 3 applies only the other 1.5.
        lastTranslation = t;
        return std::nullopt;
    }
    const double dx = t.width() - lastTranslation.width();
    const double dy = t.height() - lastTranslation.height();
    const double s = modifiers.fine ? fineFactor : 1;

    const double fL = freqLog + dx / std::max(1.0, grid.width) * lnThousand / s;
    const bool editsQ = qMode || modifiers.shift;
    // y grows downwards, so moving up raises Q: 120 points up add half of ln 100, a factor of 10.
    // With the fine key the same movement counts as 15 points.
    const double qL = editsQ ? qLog - dy * lnHundred / qSpanPoints / s : qLog;
    const double g = editsQ ? gainDb : gainDb - 2 * grid.dbRange * dy / std::max(1.0, grid.height) / s;

    // Starting from the settings just passed in keeps changes made to other nodes during the drag.
    EqSettings changed = current;
    if (node == -1) {
        changed.lowCut.on = true;
        changed.lowCut.freqHz = std::exp(fL);
    } else if (node == -2) {
        changed.highCut.on = true;
        changed.highCut.freqHz = std::exp(fL);
    } else if (node >= 0 && static_cast<std::size_t>(node) < changed.bands.size()) {
        EqBand& band = changed.bands[static_cast<std::size_t>(node)];
        band.on = true;
        band.freqHz = std::exp(fL);
        band.q = std::exp(qL);
        if (!editsQ)
            band.gainDb = g;
    }

    moved = true;
    lastTranslation = t;
    freqLog = std::clamp(fL, std::log(EqSettings::minFreqHz), std::log(EqSettings::maxFreqHz));
    gainDb = std::clamp(g, EqSettings::minBandGainDb, EqSettings::maxBandGainDb);
    qLog = std::clamp(qL, std::log(EqSettings::minQ), std::log(EqSettings::maxQ));
    return changed;
}

EqGraphEditing::EqGraphEditing(EqModel& model)
    : model_(model)
{
}

void EqGraphEditing::changed(const EqGrid& grid, QPointF start, QSizeF t, EqGraphModifiers modifiers)
{
    if (!drag_) {
        const EqSettings& settings = model_.settings();
        const int64_t node = EqGraphGeometry::nearestNode(grid, settings, start);
        drag_ = EqGraphDrag::begin(settings, node, modifiers.shift);
        lastTapNode_ = node;
        if (onPress)
            onPress();
        model_.activeNode.set(node);
    }
    if (std::optional<EqSettings> edited = drag_->step(model_.settings(), grid, t, modifiers))
        model_.set(*edited);
}

void EqGraphEditing::ended()
{
    drag_.reset();
    model_.activeNode.set(std::nullopt);
}

void EqGraphEditing::doubleTapped()
{
    if (lastTapNode_)
        model_.toggle(*lastTapNode_);
}

} // namespace zorv
