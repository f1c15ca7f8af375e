#pragma once

#include "audio/codec/AudioFileChunk.h"
#include "audio/codec/AudioFileContents.h"
#include "audio/codec/ByteString.h"
#include "audio/buffer/FrameRange.h"

#include <cstdint>
#include <optional>
#include <vector>

// Loop and marker surgery on the chunks of WAV and AIFF/AIFC contents. None of
// these functions writes a frame into a payload: every slot they create holds
// 0 and the writers fill it from the position table.
namespace zorv::AudioFileCodec {

// What the editor shows of a file's positions.
struct EditorPositions {
    // Every position but the loop's two, in table order.
    std::vector<int64_t> markers;
    // positions[loop.start] ..< positions[loop.end].
    std::optional<FrameRange> loop;

    bool operator==(const EditorPositions&) const = default;
};

EditorPositions editorPositions(const AudioFileContents& contents);

// The contents without their stored loop: its record ("smpl") or its two
// markers ("MARK", with every "INST" loop and "COMT" link naming them cleared)
// are cut, its two table entries dropped and every field renumbered. Contents
// without a loop come back unchanged.
AudioFileContents removingLoop(const AudioFileContents& contents);

// The contents with the loop stored: a "smpl" loop record for WAV, or the
// markers "Loop Start" and "Loop End" named by the "INST" sustain loop for
// AIFF/AIFC. The new record becomes the file's first loop record, so the
// reader (which takes the first) reads back exactly this loop. Nothing when a
// loop is already stored, the range is empty, the container is coreAudio, or a
// record or marker count is already at its maximum.
std::optional<AudioFileContents> addingLoop(const AudioFileContents& contents, FrameRange range);

// A fresh "cue " (WAV) or "MARK" (AIFF) chunk of `count` placeholder markers,
// marker i taking its frame from table entry i. "MARK" holds at most 65535.
AudioFileChunk markerChunk(int64_t count, bool wav);

// Unsigned fields at a byte offset of a payload; the caller checks the bounds.
uint32_t readU32(const ByteString& data, int64_t offset, bool bigEndian);
uint16_t readU16(const ByteString& data, int64_t offset, bool bigEndian);

} // namespace zorv::AudioFileCodec
