#pragma once

#include <cstdint>

// Where the fields of WAV's position chunks lie: byte offsets from the start
// of a payload, or of one record within it. Every field named here is a
// little-endian u32. The reader, the loop editing and the marker chunk
// writer all place their fields by these; they check a record lies inside
// the payload before reading it.
namespace zorv::WavChunkLayout {

// "cue ": a count, then one record per cue point.
namespace Cue {
inline constexpr int64_t count = 0;
inline constexpr int64_t firstPoint = 4;
inline constexpr int64_t pointSize = 24;

// In a point's record.
inline constexpr int64_t id = 0;
inline constexpr int64_t position = 4;
inline constexpr int64_t dataChunkId = 8; // the four bytes "data"
inline constexpr int64_t chunkStart = 12;
inline constexpr int64_t blockStart = 16;
inline constexpr int64_t sampleOffset = 20;

// Where point i's record starts.
constexpr int64_t point(int64_t i)
{
    return firstPoint + pointSize * i;
}
} // namespace Cue

// "smpl": a fixed header, then one record per sampler loop.
namespace Sampler {
inline constexpr int64_t samplePeriod = 8; // nanoseconds per frame
inline constexpr int64_t unityNote = 12;   // MIDI note
inline constexpr int64_t loopCount = 28;
inline constexpr int64_t headerSize = 36;
inline constexpr int64_t loopSize = 24;

// In a loop's record.
inline constexpr int64_t loopStart = 8;
inline constexpr int64_t loopEnd = 12; // the loop's last frame, inclusive

// Where loop j's record starts.
constexpr int64_t loop(int64_t j)
{
    return headerSize + loopSize * j;
}
} // namespace Sampler

} // namespace zorv::WavChunkLayout
