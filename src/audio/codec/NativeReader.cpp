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

std::vector<RawChunk> scanChunks(const Bytes& bytes, bool bigEndian, std::string_view audioID)
{
    std::vector<RawChunk> chunks;
    const int64_t total = bytes.size();
    int64_t offset = 12;
    while (total - offset >= 8) {
        std::string id = bytes.fourCC(offset);
        const uint32_t stored = bytes.u32(offset + 4, bigEndian);
        const int64_t remaining = total - offset - 8;
        int64_t length = std::min<int64_t>(stored, remaining);
        if (id == audioID && (stored == 0 || stored == 0xFFFFFFFFu))
            length = remaining;
        chunks.push_back({std::move(id), offset + 8, length});
        offset += 8 + length + (length & 1);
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
