#pragma once

#include "audio/buffer/FrameRange.h"

#include <cstdint>
#include <variant>

namespace zorv {

// How one edit changed the number of frames, with positions in frames of the
// buffer before the edit, and the rule that carries a position across it.
class AudioEditorLengthChange {
public:
    // The frames of `range` were deleted.
    struct Removed {
        FrameRange range;
        bool operator==(const Removed&) const = default;
    };
    // `count` new frames were inserted before frame `at`.
    struct Inserted {
        int64_t at = 0;
        int64_t count = 0;
        bool operator==(const Inserted&) const = default;
    };
    // The frames of `range` were replaced by `withCount` new frames.
    struct Replaced {
        FrameRange range;
        int64_t withCount = 0;
        bool operator==(const Replaced&) const = default;
    };
    // The frames of `range` were stretched or squeezed in time into `to`
    // frames: the audio inside is still there, in the same order.
    struct Stretched {
        FrameRange range;
        int64_t to = 0;
        bool operator==(const Stretched&) const = default;
    };
    // Only the frames of `range` were kept.
    struct Kept {
        FrameRange range;
        bool operator==(const Kept&) const = default;
    };
    // The frame count did not change.
    struct None {
        bool operator==(const None&) const = default;
    };
    using Kind = std::variant<None, Removed, Inserted, Replaced, Stretched, Kept>;

    AudioEditorLengthChange() = default;
    AudioEditorLengthChange(Kind kind)
        : kind_(kind)
    {
    }

    static AudioEditorLengthChange removed(FrameRange range) { return Kind{Removed{range}}; }
    static AudioEditorLengthChange inserted(int64_t at, int64_t count) { return Kind{Inserted{at, count}}; }
    static AudioEditorLengthChange replaced(FrameRange range, int64_t withCount) { return Kind{Replaced{range, withCount}}; }
    static AudioEditorLengthChange stretched(FrameRange range, int64_t to) { return Kind{Stretched{range, to}}; }
    static AudioEditorLengthChange kept(FrameRange range) { return Kind{Kept{range}}; }
    static AudioEditorLengthChange none() { return Kind{None{}}; }

    const Kind& kind() const { return kind_; }

    // Where `frame` of the buffer before the edit lies after it, clamped into
    // 0 ... newFrameCount. A position at the start of a removed or replaced
    // range stays; one inside moves to the start; one at or after the end
    // shifts by the change in length. An insertion at a position pushes it on.
    // A stretch scales a position inside its range in proportion, rounded to
    // the nearest frame (halves away from zero), and shifts one after it like a
    // replacement.
    int64_t map(int64_t frame, int64_t newFrameCount) const;

    bool operator==(const AudioEditorLengthChange&) const = default;

private:
    Kind kind_;
};

} // namespace zorv
