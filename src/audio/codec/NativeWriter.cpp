/*
 * Builds chunked audio files in memory, either by appending single records or by laying out a
 * whole form in two passes. The first pass adds up the sizes and the second writes through one
 * advancing pointer, so both must agree on each piece's size. Stored payloads get their frame
 * positions rewritten on a copy before they become pieces, while samples are encoded directly into
 * the output. The encoding has to be checked before the layout, because the encoder writes nothing
 * for one it cannot code.
 */
#include "audio/codec/NativeWriter.h"

#include "audio/codec/AudioFileError.h"
#include "audio/codec/ByteOrder.h"
#include "audio/codec/NativeWriterSupport.h"
#include "audio/codec/PcmCoding.h"

#include <algorithm>
#include <cstring>

namespace zorv::AudioFileCodec {

namespace {

// Held in 64 bits so that sizes past the limit compare correctly instead of wrapping.
constexpr int64_t maxU32 = 0xFFFFFFFF;

// The id's first four bytes; a shorter id is padded with blanks so the chunk
// record keeps its shape.
void putID(uint8_t* p, std::string_view id)
{
    std::memset(p, ' ', 4);
    std::memcpy(p, id.data(), std::min<size_t>(id.size(), 4));
}

void putBytes(uint8_t*& p, const void* bytes, size_t count)
{
    // An empty payload may have a null pointer, which memcpy must not receive even for zero bytes.
    if (count > 0)
        std::memcpy(p, bytes, count);
    p += count;
}

} // namespace

bool isStaleChunkID(std::string_view id)
{
    return std::find(staleChunkIDs.begin(), staleChunkIDs.end(), id) != staleChunkIDs.end();
}

void appendChunk(ByteString& out, std::string_view id, std::span<const uint8_t> payload, bool bigEndian)
{
    const int64_t size = int64_t(payload.size());
    if (size > maxU32)
        throw AudioFileError::tooLarge();
    const size_t at = out.size();
    // Five payload bytes grow the output by 8 + 5 + 1 = 14, while the size field says 5. Growing
    // may move the storage, so the write pointer is taken afterwards and the payload must not lie
    // inside `out`.
    out.resize(at + 8 + size_t(size) + size_t(size & 1));
    uint8_t* p = out.data() + at;
    putID(p, id);
    storeU32(p + 4, uint32_t(size), bigEndian);
    p += 8;
    putBytes(p, payload.data(), payload.size());
    if (size & 1)
        *p = 0;
}

ByteString patched(const AudioFileChunk& chunk, const std::vector<int64_t>& positions)
{
    ByteString data = chunk.data;
    const int64_t count = int64_t(positions.size());
    const auto valid = [count](int64_t index) { return index >= 0 && index < count; };
    for (const AudioFilePositionField& field : chunk.fields) {
        if (!valid(field.index) || field.offset < 0 || field.offset + 4 > int64_t(data.size()))
            continue;
        // The table holds ends as exclusive positions: an end of 1500 is stored as 1499 for
        // inclusiveEnd, or as 500 for a length counted from 1000.
        int64_t value = positions[size_t(field.index)];
        switch (field.kind.tag) {
        case AudioFilePositionField::Kind::Tag::frame:
            break;
        case AudioFilePositionField::Kind::Tag::inclusiveEnd:
            value -= 1;
            break;
        case AudioFilePositionField::Kind::Tag::length:
            if (valid(field.kind.from))
                value -= positions[size_t(field.kind.from)];
            break;
        }
        // Clamping comes before narrowing: an inclusive end at position 0 gives -1, which would
        // otherwise be stored as 0xFFFFFFFF.
        storeU32(data.data() + field.offset, uint32_t(std::clamp<int64_t>(value, 0, maxU32)), field.bigEndian);
    }
    return data;
}

namespace detail {

void addAudioPiece(std::vector<ChunkPiece>& pieces, bool& hasAudio, const std::string& id)
{
    if (hasAudio)
        return;
    // The caller keeps this flag across calls. The payload stays empty because the size and bytes
    // come from the buffer later.
    hasAudio = true;
    pieces.push_back({id, {}, true});
}

ByteString assembleFile(std::string_view formID, std::string_view formType, const std::vector<ChunkPiece>& pieces,
    bool bigEndian, const AudioEditorBuffer& buffer, const AudioSampleEncoding& encoding, int64_t audioPrefix)
{
    const int64_t sampleBytes = buffer.sampleCount() * encoding.bytes;
    const auto payloadSize = [&](const ChunkPiece& piece) {
        return piece.isAudio ? audioPrefix + sampleBytes : int64_t(piece.payload.size());
    };
    int64_t total = 12;
    for (const ChunkPiece& piece : pieces) {
        const int64_t size = payloadSize(piece);
        if (size > maxU32 || (piece.isAudio && size == maxU32))
            throw AudioFileError::tooLarge();
        total += 8 + size + (size & 1);
    }
    // Chunks that fit singly can still be too large together. The form's size leaves out its own
    // first 8 bytes but counts the pad bytes.
    if (total - 8 > maxU32)
        throw AudioFileError::tooLarge();

    ByteString out;
    out.resize(size_t(total)); // every byte is written below
    uint8_t* p = out.data();
    putID(p, formID);
    storeU32(p + 4, uint32_t(total - 8), bigEndian);
    putID(p + 8, formType);
    p += 12;
    for (const ChunkPiece& piece : pieces) {
        const int64_t size = payloadSize(piece);
        putID(p, piece.id);
        storeU32(p + 4, uint32_t(size), bigEndian);
        p += 8;
        if (piece.isAudio) {
            std::memset(p, 0, size_t(audioPrefix));
            encodeConcurrently(buffer.samples().data(), buffer.sampleCount(), encoding, p + audioPrefix);
            // `size` already includes the prefix, so this lands just behind the last sample.
            p += size;
        } else {
            putBytes(p, piece.payload.data(), piece.payload.size());
        }
        if (size & 1)
            *p++ = 0;
    }
    return out;
}

void requireWritable(const AudioEditorBuffer& buffer, const AudioSampleEncoding& encoding)
{
    if (!isCodable(encoding))
        throw AudioFileError::unsupported(encoding.description());
    if (buffer.channels < 1 || buffer.channels > 65535)
        throw AudioFileError::unsupported(std::to_string(buffer.channels) + " channels");
}

uint32_t frameField(const AudioEditorBuffer& buffer)
{
    return uint32_t(std::clamp<int64_t>(buffer.frameCount(), 0, maxU32));
}

} // namespace detail

} // namespace zorv::AudioFileCodec
