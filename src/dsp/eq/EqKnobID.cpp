/*
 * Maps each knob to one field of EqSettings and converts between that field's value and the knob
 * position. Each scale is a pair of inverse functions, so a change to one needs the matching
 * change to the other. Reading, writing and resetting follow the same route: the three fixed nodes
 * are handled first, and other node numbers are looked up as bands.
 */
#include "dsp/eq/EqKnobID.h"

#include <cmath>

namespace zorv {

namespace {

const double lnTwenty = std::log(20.0);
const double lnThousand = std::log(1000.0);
const double lnTen = std::log(10.0);
const double lnHundred = std::log(100.0);

// 20 Hz ... 20 kHz on a logarithmic scale.
double frequencyPosition(double hz) { return (std::log(hz) - lnTwenty) / lnThousand; }
// Position 0.5 gives the geometric middle, sqrt(20 * 20000), about 632 Hz.
double frequencyValue(double p) { return std::exp(p * lnThousand + lnTwenty); }

// 0.1 ... 10 on a logarithmic scale.
double qPosition(double q) { return (std::log(q) + lnTen) / lnHundred; }
// Position 0.5 gives a Q of 1.
double qValue(double p) { return std::exp(p * lnHundred - lnTen); }

// -12 ... 12 dB for the output gain, -20 ... 20 dB for a band.
double outputGainPosition(double db) { return (db + 12) / 24; }
double outputGainValue(double p) { return 24 * p - 12; }
double bandGainPosition(double db) { return (db + 20) / 40; }
double bandGainValue(double p) { return 40 * p - 20; }

// The band a node names, or null when the settings hold no such band.
template <class Settings>
auto* bandOf(Settings& settings, int64_t node)
{
    const bool held = node >= 0 && static_cast<std::size_t>(node) < settings.bands.size();
    // The pointer takes its constness from Settings, so normalized() gets a read-only band while
    // apply() and reset() get a writable one.
    return held ? &settings.bands[static_cast<std::size_t>(node)] : nullptr;
}

} // namespace

// Values beyond a knob's scale give positions outside 0 ... 1: a band gain of 30 dB reads (30 +
// 20) / 40 = 1.25.
double EqKnobID::normalized(const EqSettings& settings) const
{
    switch (node) {
    case outputGainNode: return outputGainPosition(settings.gainDb);
    case highCutNode: return frequencyPosition(settings.highCut.freqHz);
    case lowCutNode: return frequencyPosition(settings.lowCut.freqHz);
    default: break;
    }
    const EqBand* band = bandOf(settings, node);
    if (!band)
        return 0;
    switch (param) {
    case EqBandParam::freq: return frequencyPosition(band->freqHz);
    case EqBandParam::gain: return bandGainPosition(band->gainDb);
    case EqBandParam::q: return qPosition(band->q);
    }
    return 0;
}

void EqKnobID::apply(double position, EqSettings& settings) const
{
    switch (node) {
    case outputGainNode: settings.gainDb = outputGainValue(position); return;
    case highCutNode: settings.highCut.freqHz = frequencyValue(position); return;
    case lowCutNode: settings.lowCut.freqHz = frequencyValue(position); return;
    default: break;
    }
    EqBand* band = bandOf(settings, node);
    if (!band)
        return;
    switch (param) {
    case EqBandParam::freq: band->freqHz = frequencyValue(position); break;
    case EqBandParam::gain: band->gainDb = bandGainValue(position); break;
    case EqBandParam::q: band->q = qValue(position); break;
    }
}

void EqKnobID::reset(EqSettings& settings) const
{
    // A default constructed EqSettings supplies the defaults for the fixed nodes; bands take
    // theirs from defaultBands.
    const EqSettings neutral;
    switch (node) {
    case outputGainNode: settings.gainDb = neutral.gainDb; return;
    case highCutNode: settings.highCut.freqHz = neutral.highCut.freqHz; return;
    case lowCutNode: settings.lowCut.freqHz = neutral.lowCut.freqHz; return;
    default: break;
    }
    EqBand* band = bandOf(settings, node);
    // Both bounds matter, because the node indexes the settings' bands and the default table, and
    // the two sizes are checked separately.
    if (!band || node >= static_cast<int64_t>(EqSettings::defaultBands.size()))
        return;
    const EqBand& initial = EqSettings::defaultBands[static_cast<std::size_t>(node)];
    switch (param) {
    case EqBandParam::freq: band->freqHz = initial.freqHz; break;
    case EqBandParam::gain: band->gainDb = initial.gainDb; break;
    case EqBandParam::q: band->q = initial.q; break;
    }
}

} // namespace zorv

std::size_t std::hash<zorv::EqKnobID>::operator()(const zorv::EqKnobID& id) const noexcept
{
    // Mixes in both fields that operator== compares, so equal ids hash alike. Ids of a fixed node
    // with different params still count as different keys, although they turn the same parameter.
    const std::size_t node = std::hash<int64_t>{}(id.node);
    return node ^ (static_cast<std::size_t>(id.param) + 0x9e3779b97f4a7c15ULL + (node << 6) + (node >> 2));
}
