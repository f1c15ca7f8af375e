#pragma once

#include <cstdint>

namespace zorv {

// A 32-bit unsigned field inside a chunk payload whose stored value derives
// from an entry of the position table (AudioFileContents::positions).
struct AudioFilePositionField {
    // How the stored value derives from p, the position at `index`.
    struct Kind {
        enum class Tag { frame, inclusiveEnd, length };
        Tag tag = Tag::frame;
        // For length only: the table index of the region's start.
        int64_t from = 0;

        // Stores p (a marker or cue position, a loop start).
        static constexpr Kind frame() { return {Tag::frame, 0}; }
        // Stores p - 1 (a loop end kept as its last frame).
        static constexpr Kind inclusiveEnd() { return {Tag::inclusiveEnd, 0}; }
        // Stores p minus the position at `start` (a region length).
        static constexpr Kind length(int64_t start) { return {Tag::length, start}; }

        bool operator==(const Kind&) const = default;
    };

    // Byte offset of the 4-byte field inside the chunk's payload.
    int64_t offset = 0;
    // Index into the position table.
    int64_t index = 0;
    Kind kind;
    // True in AIFF/AIFC chunks, false in WAV chunks.
    bool bigEndian = false;

    bool operator==(const AudioFilePositionField&) const = default;
};

} // namespace zorv
