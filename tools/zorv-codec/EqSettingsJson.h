#pragma once

#include "dsp/eq/EqSettings.h"

#include <string>
#include <string_view>

namespace zorv::tool {

// The equaliser settings of `apply eq`, as one JSON object:
//
//   {"gainDb": -1.5,
//    "lowCut":  {"on": true, "freqHz": 40},
//    "highCut": {"on": false, "freqHz": 16000},
//    "bands": [{"on": true, "freqHz": 120, "gainDb": 3, "q": 0.707}, ...]}
//
// Every member may be left out and then keeps its neutral value (output gain
// 0 dB, low cut off at 30 Hz, high cut off at 16000 Hz, bands 100, 200, 1000
// and 5000 Hz, all off at 0 dB, Q 0.707, 1, 1, 0.707); "bands" holds at most
// four objects: band 0 is the low shelf, 1 and 2 the peaks, 3 the high shelf.
// Values are held to the panel's limits (output gain -12 ... 12 dB,
// frequencies 20 ... 20000 Hz, band gains -20 ... 20 dB, Q 0.1 ... 10).
// Throws std::invalid_argument naming the fault for invalid JSON, an unknown
// member, a value of the wrong kind or more than four bands.
EqSettings eqSettingsFromJson(std::string_view text);

// The lines of the tool's usage text that describe SETTINGS-JSON.
std::string eqSettingsJsonUsage();

} // namespace zorv::tool
