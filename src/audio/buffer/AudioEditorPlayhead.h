#pragma once

#include <cstdint>

namespace zorv {

// One playhead shown over the waveform: its identity and its position in
// frames (fractional, so it can move smoothly between samples).
struct AudioEditorPlayhead {
    int64_t id = 0;
    double frame = 0.0;

    bool operator==(const AudioEditorPlayhead&) const = default;
};

} // namespace zorv
