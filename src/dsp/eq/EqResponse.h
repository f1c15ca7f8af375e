#pragma once

#include "dsp/eq/EqSettings.h"

namespace zorv::EqResponse {

// The response curves the equaliser panel draws, in dB at `freqHz` for
// `sampleRate`. They use the very designs the processor runs, so the drawn
// curve is what is heard.

// The low cut alone (the sum of its three stages); 0 when it is off.
double lowCutDb(const EqSettings& settings, double freqHz, double sampleRate);
// The high cut alone (the sum of its two stages); 0 when it is off.
double highCutDb(const EqSettings& settings, double freqHz, double sampleRate);
// The whole equaliser: both cuts, the output gain and every band that is on
// with a gain other than 0 dB (the others contribute exactly 0). Reads the
// first four bands.
double totalDb(const EqSettings& settings, double freqHz, double sampleRate);

} // namespace zorv::EqResponse
