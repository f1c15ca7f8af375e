#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/codec/AudioSampleEncoding.h"
#include "audio/codec/ByteString.h"

#include <cstdint>

// Conversion between stored PCM samples and 32-bit float samples.
namespace zorv::AudioFileCodec {

// True for the encodings decode() and encode() handle: integers of 1 ... 4
// bytes and floats of 4 or 8 bytes, in either byte order.
bool isCodable(const AudioSampleEncoding& encoding);

// Fills `count` floats from `count` stored samples (count * encoding.bytes
// readable bytes). Integers scale by the container width (1/32768 for two
// bytes); an encoding that is not codable gives silence.
void decode(const uint8_t* stored, int64_t count, const AudioSampleEncoding& encoding, float* out);

// Writes `count` stored samples (count * encoding.bytes bytes). Integers round
// to nearest with halves away from zero and clip; non-finite samples store 0
// (128 for unsigned 8-bit). Floats are stored as they are. An encoding that is
// not codable writes nothing.
void encode(const float* samples, int64_t count, const AudioSampleEncoding& encoding, uint8_t* out);

// decode() and encode() spread over the cores for long runs (one call per
// block of samples; each block writes only its own output).
void decodeConcurrently(const uint8_t* stored, int64_t count, const AudioSampleEncoding& encoding, float* out);
void encodeConcurrently(const float* samples, int64_t count, const AudioSampleEncoding& encoding, uint8_t* out);

// Every sample of the buffer in order, encoded: exactly sampleCount * bytes
// bytes (zeros for an encoding that is not codable).
ByteString encodedSamples(const AudioEditorBuffer& buffer, const AudioSampleEncoding& encoding);

} // namespace zorv::AudioFileCodec
