#pragma once

#include <cstdint>
#include <optional>
#include <variant>

namespace zorv {

// A grabbed slice boundary: the slice's index in `slices` and which end.
struct AudioEditorSliceEdge {
    int64_t index = 0;
    bool start = false;

    friend bool operator==(const AudioEditorSliceEdge&, const AudioEditorSliceEdge&) = default;
};

// The waveform or loop-joint gesture in progress.
namespace AudioEditorPointerMode {

// A press that places the cursor, or starts a selection from `anchor` once
// the pointer has moved far enough from `downX`.
struct Cursor {
    int64_t anchor = 0;
    std::optional<double> downX;
    friend bool operator==(const Cursor&, const Cursor&) = default;
};
// Dragging one end of the selection; `fixed` is the other end.
struct Edge {
    int64_t fixed = 0;
    friend bool operator==(const Edge&, const Edge&) = default;
};
// Dragging a slice boundary.
struct SliceEdge {
    AudioEditorSliceEdge edge;
    friend bool operator==(const SliceEdge&, const SliceEdge&) = default;
};
// Dragging a loop boundary on the waveform.
struct LoopEdge {
    bool start = false;
    friend bool operator==(const LoopEdge&, const LoopEdge&) = default;
};
// Dragging a loop boundary in the loop-joint view.
struct Joint {
    bool start = false;
    int64_t anchorFrame = 0;
    double anchorX = 0.0;
    friend bool operator==(const Joint&, const Joint&) = default;
};

using Mode = std::variant<Cursor, Edge, SliceEdge, LoopEdge, Joint>;

} // namespace AudioEditorPointerMode
} // namespace zorv
