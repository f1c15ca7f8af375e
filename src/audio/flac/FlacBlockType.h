#pragma once

#include <cstdint>
#include <string>

// The types of FLAC metadata blocks the editor tells apart, and the words
// its messages name a block by.
namespace zorv::AudioFileCodec {

enum class FlacBlockType : uint8_t {
    streamInfo = 0,
    padding = 1,
    application = 2,
    seekTable = 3,
    vorbisComment = 4,
    cueSheet = 5,
    picture = 6,
    forbidden = 127, // FLAC forbids it: it would look like a frame's sync code
};

// "the VORBIS_COMMENT block", "a PICTURE block", "a metadata block of type 9".
std::string flacBlockName(uint8_t type);

} // namespace zorv::AudioFileCodec
