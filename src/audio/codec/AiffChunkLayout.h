#pragma once

#include <cstdint>

// Where the fields of AIFF's position chunks lie: byte offsets from the
// start of a payload, or of one entry within it. Fields are big-endian; the
// markers' ids are u16 and their positions u32. The reader, the loop editing
// and the marker chunk writer all place their fields by these; they check an
// entry lies inside the payload before reading it.
namespace zorv::AiffChunkLayout {

// "MARK": a u16 count, then the markers, each as long as its name needs.
namespace Mark {
inline constexpr int64_t count = 0;
inline constexpr int64_t firstMarker = 2;

// In a marker's entry.
inline constexpr int64_t id = 0;
inline constexpr int64_t position = 2;
inline constexpr int64_t nameLength = 6; // one byte, the name's bytes follow
// An entry's bytes before its name: as much as must be there to read it.
inline constexpr int64_t fixedSize = 7;

// An entry's size: the counted name (its length byte included) is padded to
// an even length.
constexpr int64_t markerSize(int64_t nameLength)
{
    return fixedSize + (nameLength | 1);
}
} // namespace Mark

// "INST": the instrument, with its two loops between markers (u16 fields).
namespace Inst {
inline constexpr int64_t baseNote = 0;     // bytes 0 to 5: one byte each
inline constexpr int64_t highNote = 3;
inline constexpr int64_t lowVelocity = 4;
inline constexpr int64_t highVelocity = 5;
inline constexpr int64_t sustainLoop = 8;
inline constexpr int64_t releaseLoop = 14;
inline constexpr int64_t size = 20;

// In a loop, from its start.
inline constexpr int64_t playMode = 0; // 0: the loop is off
inline constexpr int64_t beginMarker = 2;
inline constexpr int64_t endMarker = 4;
inline constexpr int64_t loopSize = 6;
} // namespace Inst

// "COMT": a u16 count, then the comments, each linked to a marker or none.
namespace Comt {
inline constexpr int64_t count = 0;
inline constexpr int64_t firstComment = 2;

// In a comment's entry.
inline constexpr int64_t marker = 4;
inline constexpr int64_t textLength = 6;
inline constexpr int64_t fixedSize = 8;

// An entry's size: the text is padded to an even length.
constexpr int64_t commentSize(int64_t textLength)
{
    return fixedSize + textLength + (textLength & 1);
}
} // namespace Comt

} // namespace zorv::AiffChunkLayout
