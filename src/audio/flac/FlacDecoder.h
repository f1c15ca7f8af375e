#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/codec/FlacIntegers.h"

#include <cstdint>
#include <span>

// Native FLAC streams decoded with libFLAC, for the streams libsndfile does not
// open (bit depths other than 8, 16 and 24).
namespace zorv::AudioFileCodec {

struct DecodedFLAC {
    // 32-bit float samples, interleaved; channels and rate from STREAMINFO.
    AudioEditorBuffer buffer;
    // The stream's bits per sample (4 ... 32).
    int64_t bitsPerSample = 0;
    // The samples as integers, for a stream deeper than the 24 bits a float
    // holds; nothing for every other stream.
    FlacIntegers integers;
    // Byte offset in the data where the last frame decoded ends: bytes after
    // it that hold no frame (tags, stray bytes, a frame cut off) are left.
    int64_t framesEnd = 0;
    // Whether the data ends inside a frame after framesEnd (a frame cut
    // off, or its header).
    bool cutOff = false;
};

// True when the data starts with the FLAC stream marker (after the ID3v2
// tags some taggers put in front).
bool isNativeFLAC(std::span<const uint8_t> data);

// Decodes a whole native FLAC stream held in memory; a sample of b bits is
// scaled by 2^-(b-1), so full scale is -1 ... 1 at every depth. The frames
// end where the last one that decodes ends. Throws AudioFileError::unreadable
// when the stream cannot be decoded, or a frame is damaged ("a FLAC frame is
// damaged": its CRC-16 fails, or it does not decode and is no frame cut
// off); decoding stops as soon as that is certain. Data that ends inside a
// frame is not refused here (cutOff): whether it is cut short is the
// reader's to say.
DecodedFLAC decodeFLAC(std::span<const uint8_t> data);

} // namespace zorv::AudioFileCodec
