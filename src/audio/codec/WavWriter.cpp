// The WAV writer: the kept chunks of the file that was read, with "fmt " and
// "fact" patched from the buffer and the audio in "data"; and the bare WAV of
// a buffer.

#include "audio/codec/AudioFileError.h"
#include "audio/codec/ByteOrder.h"
#include "audio/codec/NativeWriter.h"
#include "audio/codec/NativeWriterSupport.h"

#include <algorithm>

namespace zorv::AudioFileCodec {

namespace {

constexpr int64_t maxU32 = 0xFFFFFFFF;

// Block align is a 16-bit field and the byte rate a 32-bit one.
void requireWavFields(const AudioEditorBuffer& buffer, const AudioSampleEncoding& encoding)
{
    detail::requireWritable(buffer, encoding);
    const int64_t blockAlign = encoding.bytes * buffer.channels;
    if (blockAlign > 0xFFFF)
        throw AudioFileError::unsupported(std::to_string(buffer.channels) + " channels");
    if (buffer.sampleRate < 0 || buffer.sampleRate > maxU32 / blockAlign)
        throw AudioFileError::unsupported(std::to_string(buffer.sampleRate) + " Hz");
}

// The stored "fmt " payload with the buffer's channel count, byte rate and
// block align; the rate, the bits and an extensible header's valid bits and
// sub-format stay as stored. The channel mask is reset only when the channel
// count changed. Each field is patched only when it lies in the payload (a
// second "fmt " chunk, which the reader does not check, may be short).
ByteString patchedFmt(const ByteString& stored, const AudioEditorBuffer& buffer, const AudioSampleEncoding& encoding)
{
    ByteString p = stored;
    const size_t size = p.size();
    const int64_t channels = buffer.channels;
    const int64_t blockAlign = encoding.bytes * channels;
    const bool channelsChanged = size >= 4 && loadU16(p.data() + 2, false) != channels;
    if (size >= 4)
        storeU16(p.data() + 2, uint16_t(channels), false);
    if (size >= 12)
        storeU32(p.data() + 8, uint32_t(buffer.sampleRate * blockAlign), false);
    if (size >= 14)
        storeU16(p.data() + 12, uint16_t(blockAlign), false);
    const bool extensible = size >= 24 && p[0] == 0xFE && p[1] == 0xFF;
    if (extensible && channelsChanged)
        storeU32(p.data() + 20, channels == 1 ? 4 : channels == 2 ? 3 : 0, false);
    return p;
}

// A "fact" chunk holds the frame count in its first four bytes.
ByteString patchedFact(const ByteString& stored, const AudioEditorBuffer& buffer)
{
    ByteString p = stored;
    if (p.size() >= 4)
        storeU32(p.data(), detail::frameField(buffer), false);
    return p;
}

} // namespace

ByteString writeWAVData(const AudioFileContents& contents)
{
    if (!contents.format.encoding)
        throw AudioFileError::unsupported("no PCM encoding");
    const AudioSampleEncoding& encoding = *contents.format.encoding;
    const AudioEditorBuffer& buffer = contents.buffer;
    requireWavFields(buffer, encoding);

    std::vector<detail::ChunkPiece> pieces;
    bool hasAudio = false;
    for (const AudioFileChunk& chunk : contents.chunks) {
        if (isStaleChunkID(chunk.id))
            continue;
        if (chunk.id == "fmt ")
            pieces.push_back({chunk.id, patchedFmt(chunk.data, buffer, encoding)});
        else if (chunk.id == "data")
            detail::addAudioPiece(pieces, hasAudio, chunk.id);
        else if (chunk.id == "fact")
            pieces.push_back({chunk.id, patchedFact(chunk.data, buffer)});
        else
            pieces.push_back({chunk.id, patched(chunk, contents.positions)});
    }
    // Readers take a "data" chunk of size 0 as a stream that was never
    // finalised and read the rest of the file as audio; so empty audio goes
    // last, where that reading finds nothing more.
    if (buffer.sampleCount() == 0)
        std::stable_partition(pieces.begin(), pieces.end(), [](const detail::ChunkPiece& p) { return !p.isAudio; });
    return detail::assembleFile("RIFF", "WAVE", pieces, false, buffer, encoding, 0);
}

ByteString makeFmtPayload(const AudioSampleEncoding& encoding, int64_t channels, int64_t sampleRate)
{
    const int64_t blockAlign = encoding.bytes * channels;
    ByteString p(16);
    uint8_t* d = p.data();
    storeU16(d, encoding.kind == AudioSampleEncoding::Kind::float_ ? 3 : 1, false);
    storeU16(d + 2, uint16_t(channels), false);
    storeU32(d + 4, uint32_t(sampleRate), false);
    storeU32(d + 8, uint32_t(sampleRate * blockAlign), false);
    storeU16(d + 12, uint16_t(blockAlign), false);
    storeU16(d + 14, uint16_t(encoding.bytes * 8), false);
    return p;
}

ByteString encodeWAV(const AudioEditorBuffer& buffer, const AudioSampleEncoding& encoding)
{
    const bool isInt = encoding.kind == AudioSampleEncoding::Kind::int_;
    const AudioSampleEncoding stored{encoding.kind, encoding.bytes, encoding.validBits, false, isInt && encoding.bytes == 1};
    requireWavFields(buffer, stored);
    if (buffer.sampleRate < 1)
        throw AudioFileError::unsupported(std::to_string(buffer.sampleRate) + " Hz");

    AudioFileContents contents;
    contents.format = {AudioContainer::wav, stored, double(buffer.sampleRate), "WAV", stored.description(), "wav"};
    contents.buffer = buffer;
    contents.chunks = {{"fmt ", makeFmtPayload(stored, buffer.channels, buffer.sampleRate), {}}, {"data", {}, {}}};
    return writeWAVData(contents);
}

} // namespace zorv::AudioFileCodec
