#pragma once

#include <cstdint>

namespace zorv {

// A half-open range of frame positions [lower, upper).
struct FrameRange {
    int64_t lower = 0;
    int64_t upper = 0;

    int64_t count() const { return upper - lower; }
    bool isEmpty() const { return upper <= lower; }
    bool contains(int64_t frame) const { return frame >= lower && frame < upper; }
    bool operator==(const FrameRange&) const = default;
};

} // namespace zorv
