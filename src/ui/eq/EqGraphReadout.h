#pragma once

#include "dsp/eq/EqKnobID.h"
#include "dsp/eq/EqSettings.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace zorv::EqGraphReadout {

// The node the graph's readout describes: the node being edited, else the
// node of the knob under the pointer, else none (no readout).
std::optional<int64_t> shownNode(std::optional<int64_t> activeNode, std::optional<EqKnobID> hoverKnob);

// A gain as the readout shows it: "+3.0 dB", "-4.5 dB", "+0.0 dB".
QString gainText(double db);

// The one-line readout of a node: "GAIN   +1.5 dB", "LOW CUT   30.0 Hz   36 dB/oct",
// "1.00 kHz   +6.0 dB   Q 0.71". Empty for a band the settings do not hold.
QString text(const EqSettings& settings, int64_t node);

} // namespace zorv::EqGraphReadout
