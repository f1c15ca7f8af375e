/*
 * Flattens the equaliser settings into one fixed-size value, copying no more bands than the
 * smaller of both containers holds.
 */
#include "dsp/eq/EqTargets.h"

#include <algorithm>

namespace zorv {

EqTargets::EqTargets(const EqSettings& settings, bool on_)
    : on(on_)
    , gainDb(settings.gainDb)
    , lowCut(settings.lowCut)
    , highCut(settings.highCut)
{
    const auto count = std::min(bands.size(), settings.bands.size());
    std::copy_n(settings.bands.begin(), count, bands.begin());
}

} // namespace zorv
