#include "audio/codec/NativeReader.h"

#include "audio/codec/AudioFileError.h"
#include "audio/codec/ByteOrder.h"
#include "audio/codec/NativeReaderSupport.h"
#include "audio/codec/PcmCoding.h"

namespace zorv::AudioFileCodec {

uint16_t Bytes::u16(int64_t offset, bool bigEndian) const
{
    return loadU16(start + offset, bigEndian);
}

uint32_t Bytes::u32(int64_t offset, bool bigEndian) const
{
    return loadU32(start + offset, bigEndian);
}

std::string Bytes::fourCC(int64_t offset) const
{
    return std::string(reinterpret_cast<const char*>(start + offset), 4);
}

std::optional<AudioFileContents> readNative(std::span<const uint8_t> data)
{
    const Bytes bytes(data);
    if (bytes.size() < 12)
        return std::nullopt;
    const std::string id = bytes.fourCC(0);
    const std::string form = bytes.fourCC(8);
    try {
        if (id == "RIFF" && form == "WAVE")
            return readWAV(data);
        if (id == "FORM" && (form == "AIFF" || form == "AIFC"))
            return readAIFF(data, form == "AIFC");
    } catch (const AudioFileError& error) {
        if (error.kind() == AudioFileError::Kind::unsupported)
            return std::nullopt; // the platform reader gets the file
        throw;
    }
    return std::nullopt;
}

namespace {

bool isPrintable(uint8_t c)
{
    return c >= 0x20 && c <= 0x7E;
}

// Whether a chunk starts at `offset`: a header with an identifier of four
// printable characters, and a payload that fits in the data.
bool chunkStartsAt(const Bytes& bytes, int64_t offset, bool bigEndian)
{
    if (offset < 0 || bytes.size() - offset < 8)
        return false;
    for (int64_t i = 0; i < 4; ++i) {
        if (!isPrintable(bytes.start[offset + i]))
            return false;
    }
    return bytes.u32(offset + 4, bigEndian) <= bytes.size() - offset - 8;
}

// Where the chunk after the one at `offset` starts: after the pad byte that
// follows an odd payload; right after the payload when a writer left the pad
// byte out (no chunk starts one byte on, and one starts right there).
int64_t nextChunkOffset(const Bytes& bytes, int64_t offset, int64_t length, bool bigEndian)
{
    const int64_t end = offset + 8 + length;
    if ((length & 1) == 0)
        return end;
    if (!chunkStartsAt(bytes, end + 1, bigEndian) && chunkStartsAt(bytes, end, bigEndian))
        return end;
    return end + 1;
}

// Whether the bytes from `offset` on are whole chunks, one after another, up
// to the end of the data.
bool chunksRunToEnd(const Bytes& bytes, int64_t offset, bool bigEndian)
{
    while (offset < bytes.size()) {
        if (!chunkStartsAt(bytes, offset, bigEndian))
            return false;
        offset = nextChunkOffset(bytes, offset, bytes.u32(offset + 4, bigEndian), bigEndian);
    }
    return true;
}

// The payload length of the audio chunk: its stored size, clamped to the data.
// An unfinished stream (size 0xFFFFFFFF, or 0 with no chunks after it) runs
// to the end; a finished file with empty audio has size 0 and chunks after it.
int64_t audioLength(const Bytes& bytes, int64_t offset, uint32_t stored, bool bigEndian)
{
    const int64_t remaining = bytes.size() - offset - 8;
    if (stored == 0xFFFFFFFFu || (stored == 0 && !chunksRunToEnd(bytes, offset + 8, bigEndian)))
        return remaining;
    return std::min<int64_t>(stored, remaining);
}

} // namespace

std::vector<RawChunk> scanChunks(const Bytes& bytes, bool bigEndian, std::string_view audioID)
{
    std::vector<RawChunk> chunks;
    const int64_t total = bytes.size();
    int64_t offset = 12;
    while (total - offset >= 8) {
        std::string id = bytes.fourCC(offset);
        const uint32_t stored = bytes.u32(offset + 4, bigEndian);
        const int64_t length = id == audioID ? audioLength(bytes, offset, stored, bigEndian)
                                             : std::min<int64_t>(stored, total - offset - 8);
        chunks.push_back({std::move(id), offset + 8, length});
        offset = nextChunkOffset(bytes, offset, length, bigEndian);
    }
    return chunks;
}

namespace detail {

const RawChunk* firstChunk(const std::vector<RawChunk>& chunks, std::string_view id)
{
    for (const RawChunk& chunk : chunks) {
        if (chunk.id == id)
            return &chunk;
    }
    return nullptr;
}

ByteString payloadOf(const Bytes& bytes, const RawChunk& chunk)
{
    const uint8_t* first = bytes.start + chunk.start;
    return ByteString(first, first + chunk.size);
}

AudioEditorBuffer decodeAudio(const Bytes& bytes, int64_t offset, int64_t frames, int64_t channels,
    int64_t sampleRate, const AudioSampleEncoding& encoding)
{
    const int64_t count = frames * channels;
    SampleVector samples;
    samples.resize(size_t(count)); // not zeroed: decoding writes every sample once
    if (count > 0)
        decodeConcurrently(bytes.start + offset, count, encoding, samples.data());
    return AudioEditorBuffer(std::move(samples), channels, sampleRate);
}

} // namespace detail

} // namespace zorv::AudioFileCodec
