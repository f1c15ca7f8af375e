#pragma once

#include "dsp/eq/EqSettings.h"

#include <array>
#include <type_traits>

namespace zorv {

// The equaliser settings as they cross to the audio thread: plain, fixed-size
// data with no heap storage, so the render thread can copy it under a
// try-lock and drop it without freeing anything. A default constructed value
// holds the neutral settings with the equaliser off.
struct EqTargets {
    bool on = false;
    double gainDb = 0;
    EqCut lowCut{false, 30};
    EqCut highCut{false, 16000};
    std::array<EqBand, 4> bands = EqSettings::defaultBands;

    EqTargets() = default;
    // Copies the output gain, both cuts and the first four bands (a band the
    // settings lack keeps its default) and stores `on` as the master switch.
    EqTargets(const EqSettings& settings, bool on);

    bool operator==(const EqTargets&) const = default;
};

static_assert(std::is_trivially_copyable_v<EqTargets>);
static_assert(std::is_trivially_destructible_v<EqTargets>);

} // namespace zorv
