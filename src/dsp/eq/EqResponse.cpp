/*
 * Computes the drawn curves at one frequency by designing each needed section afresh from the
 * settings and adding up decibels. totalDb() builds on the two cut functions, which share one
 * template and differ in stage list and design function. No state is kept between calls.
 */
#include "dsp/eq/EqResponse.h"

#include "dsp/eq/EqBiquad.h"

#include <algorithm>

namespace zorv::EqResponse {

namespace {

// The summed response of a cut's Butterworth stages; 0 dB when the cut is off.
template <std::size_t N>
double cutDb(const EqCut& cut, const std::array<double, N>& stageQs,
             EqBiquad (*stage)(double, double, double), double freqHz, double sampleRate)
{
    if (!cut.on)
        return 0;
    double db = 0;
    // Stages in series multiply their gains, so their decibels add.
    for (double q : stageQs)
        db += stage(cut.freqHz, q, sampleRate).magnitudeDb(freqHz, sampleRate);
    return db;
}

} // namespace

double lowCutDb(const EqSettings& settings, double freqHz, double sampleRate)
{
    return cutDb(settings.lowCut, EqCut::lowCutStageQs, &EqBiquad::lowCutStage, freqHz, sampleRate);
}

double highCutDb(const EqSettings& settings, double freqHz, double sampleRate)
{
    return cutDb(settings.highCut, EqCut::highCutStageQs, &EqBiquad::highCutStage, freqHz, sampleRate);
}

double totalDb(const EqSettings& settings, double freqHz, double sampleRate)
{
    double db = lowCutDb(settings, freqHz, sampleRate) + highCutDb(settings, freqHz, sampleRate) + settings.gainDb;
    // A list with fewer bands is read only as far as it goes.
    const auto count = std::min<std::size_t>(4, settings.bands.size());
    for (std::size_t i = 0; i < count; ++i) {
        const EqBand& band = settings.bands[i];
        // Skipped here just as the processor bypasses a band resting at 0 dB.
        if (!band.on || band.gainDb == 0)
            continue;
        const EqBiquad section(eqBandKind(static_cast<int64_t>(i)), band.freqHz, band.gainDb, band.q, sampleRate);
        db += section.magnitudeDb(freqHz, sampleRate);
    }
    return db;
}

} // namespace zorv::EqResponse
