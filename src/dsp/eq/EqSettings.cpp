/*
 * Brings settings into range, tells whether they would change the sound, and hashes them.
 * clamped() sends each number through clampFinite(), so its result holds no NaN and can be
 * compared reliably with ==. The hashes are nested: cuts and bands are hashed on their own, then
 * mixed into the seed of the whole.
 */
#include "dsp/eq/EqSettings.h"

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

// Replaces a value that is not finite by `fallback`, then holds it to lo ... hi.
double clampFinite(double value, double fallback, double lo, double hi)
{
    // std::clamp alone would let NaN through, as its comparisons are all false, and would turn
    // infinity into a limit: an infinite frequency becomes 1000 here, not 20000.
    return std::clamp(std::isfinite(value) ? value : fallback, lo, hi);
}

EqCut clampedCut(EqCut cut)
{
    cut.freqHz = clampFinite(cut.freqHz, 1000, EqSettings::minFreqHz, EqSettings::maxFreqHz);
    return cut;
}

EqBand clampedBand(EqBand band)
{
    band.freqHz = clampFinite(band.freqHz, 1000, EqSettings::minFreqHz, EqSettings::maxFreqHz);
    band.gainDb = clampFinite(band.gainDb, 0, EqSettings::minBandGainDb, EqSettings::maxBandGainDb);
    band.q = clampFinite(band.q, 0.707, EqSettings::minQ, EqSettings::maxQ);
    return band;
}

// Boost-style hash mixing.
void mix(std::size_t& seed, std::size_t value)
{
    // The shifted seed makes order count, so two different bands swapped generally give another
    // hash.
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

void mixDouble(std::size_t& seed, double value)
{
    mix(seed, std::hash<double>{}(value == 0 ? 0.0 : value)); // -0 hashes as 0
}

} // namespace

bool EqSettings::isTransparent() const
{
    // Written as "not equal to 0" so that a NaN counts as a change.
    if (!(gainDb == 0) || lowCut.on || highCut.on)
        return false;
    // A band that is off may keep its gain and still count as transparent.
    return std::none_of(bands.begin(), bands.end(), [](const EqBand& b) { return b.on && !(b.gainDb == 0); });
}

EqSettings EqSettings::clamped() const
{
    EqSettings out = *this;
    out.gainDb = clampFinite(gainDb, 0, minGainDb, maxGainDb);
    out.lowCut = clampedCut(lowCut);
    out.highCut = clampedCut(highCut);
    for (EqBand& band : out.bands)
        band = clampedBand(band);
    return out;
}

} // namespace zorv

std::size_t std::hash<zorv::EqCut>::operator()(const zorv::EqCut& cut) const noexcept
{
    std::size_t seed = cut.on ? 1 : 0;
    zorv::mixDouble(seed, cut.freqHz);
    return seed;
}

std::size_t std::hash<zorv::EqBand>::operator()(const zorv::EqBand& band) const noexcept
{
    std::size_t seed = band.on ? 1 : 0;
    zorv::mixDouble(seed, band.freqHz);
    zorv::mixDouble(seed, band.gainDb);
    zorv::mixDouble(seed, band.q);
    return seed;
}

std::size_t std::hash<zorv::EqSettings>::operator()(const zorv::EqSettings& settings) const noexcept
{
    // Mix in only what equality compares, or equal settings could hash apart; leaving a field out
    // merely adds collisions.
    std::size_t seed = 0;
    zorv::mixDouble(seed, settings.gainDb);
    zorv::mix(seed, std::hash<zorv::EqCut>{}(settings.lowCut));
    zorv::mix(seed, std::hash<zorv::EqCut>{}(settings.highCut));
    for (const zorv::EqBand& band : settings.bands)
        zorv::mix(seed, std::hash<zorv::EqBand>{}(band));
    return seed;
}
