#pragma once

#include "dsp/eq/EqSettings.h"

namespace zorv::bench {

// The equaliser at its most expensive: output gain, both cuts and all four
// bands on, each doing something audible.
inline EqSettings everythingOnEq()
{
    EqSettings s;
    s.gainDb = -1.5;
    s.lowCut = {true, 40};
    s.highCut = {true, 15000};
    s.bands[0] = {true, 120, 3, 0.707};
    s.bands[1] = {true, 450, -4, 1.5};
    s.bands[2] = {true, 2500, 5, 0.8};
    s.bands[3] = {true, 7000, 2, 0.707};
    return s;
}

} // namespace zorv::bench
