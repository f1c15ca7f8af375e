#pragma once

namespace zorv {

// The parameters of a band a knob of the equaliser panel can turn.
enum class EqBandParam { freq, gain, q };

} // namespace zorv
