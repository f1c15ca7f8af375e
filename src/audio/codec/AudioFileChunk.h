#pragma once

#include "audio/codec/AudioFilePositionField.h"
#include "audio/codec/ByteString.h"

#include <string>
#include <vector>

namespace zorv {

// One chunk of a WAV or AIFF/AIFC file as read, to be written back.
struct AudioFileChunk {
    // The four identifier bytes as stored, e.g. "cue " with its trailing blank.
    // Kept byte for byte (also bytes that are not UTF-8), so a chunk with an
    // odd identifier is written back under the same one.
    std::string id;
    // The payload as stored: no 8-byte header, no pad byte.
    ByteString data;
    // The frame-position fields inside the payload.
    std::vector<AudioFilePositionField> fields;

    bool operator==(const AudioFileChunk&) const = default;
};

} // namespace zorv
