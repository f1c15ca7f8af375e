#pragma once

#include <cmath>

namespace zorv {

// Level conversions, in double precision. Amplitudes (sample values, gains)
// use 20 log10; energies (squared magnitudes, powers) use 10 log10.

// 10^(dB / 20): the amplitude factor of a level in dB.
inline double dbToGain(double db)
{
    return std::pow(10.0, db / 20.0);
}

// 20 log10(gain): the level in dB of an amplitude factor; -infinity for 0,
// NaN for a negative factor.
inline double gainToDb(double gain)
{
    return 20.0 * std::log10(gain);
}

// 10^(dB / 10): the energy ratio of a level in dB.
inline double dbToPower(double db)
{
    return std::pow(10.0, db / 10.0);
}

// 10 log10(power): the level in dB of an energy ratio; -infinity for 0.
inline double powerToDb(double power)
{
    return 10.0 * std::log10(power);
}

} // namespace zorv
