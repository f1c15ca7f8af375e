/*
 * Computes the equaliser's magnitude response in dB at a single frequency. Sections in series
 * multiply their magnitudes, so their dB values simply add. totalDb sums both cuts, the output
 * gain and the active bands, designing each section anew on every call; nothing is kept between
 * calls.
 */
#include "dsp/EqResponse.h"

#include "dsp/EqBiquad.h"

#include <algorithm>

namespace zorv::EqResponse {

double lowCutDb(const EqSettings& settings, double freqHz, double sampleRate)
{
    if (!settings.lowCut.on)
        return 0;
    double db = 0;
    for (double q : EqCut::lowCutStageQs)
        db += EqBiquad::lowCutStage(settings.lowCut.freqHz, q, sampleRate).magnitudeDb(freqHz, sampleRate);
    return db;
}

double highCutDb(const EqSettings& settings, double freqHz, double sampleRate)
{
    if (!settings.highCut.on)
        return 0;
    double db = 0;
    for (double q : EqCut::highCutStageQs)
        db += EqBiquad::highCutStage(settings.highCut.freqHz, q, sampleRate).magnitudeDb(freqHz, sampleRate);
    return db;
}

double totalDb(const EqSettings& settings, double freqHz, double sampleRate)
{
    double db = lowCutDb(settings, freqHz, sampleRate) + highCutDb(settings, freqHz, sampleRate) + settings.gainDb;
    // Bands past the fourth are ignored; eqBandKind would otherwise treat index 4 as another peak.
    const auto count = std::min<std::size_t>(4, settings.bands.size());
    for (std::size_t i = 0; i < count; ++i) {
        const EqBand& band = settings.bands[i];
        // A 0 dB band is flat, so its design can be skipped.
        if (!band.on || band.gainDb == 0)
            continue;
        const EqBiquad section(eqBandKind(static_cast<int64_t>(i)), band.freqHz, band.gainDb, band.q, sampleRate);
        db += section.magnitudeDb(freqHz, sampleRate);
    }
    return db;
}

} // namespace zorv::EqResponse
