// The WAV parser of the native reader: "fmt " (plain and extensible), "data",
// and the frame positions of "cue ", "smpl" and "LIST"/"adtl" labels.

#include "audio/codec/AudioFileError.h"
#include "audio/codec/NativeReader.h"
#include "audio/codec/NativeReaderSupport.h"
#include "audio/codec/WavChunkLayout.h"

#include <unordered_map>

namespace zorv::AudioFileCodec {

namespace {

using detail::PositionTable;
using Field = AudioFilePositionField;
namespace Cue = WavChunkLayout::Cue;
namespace Sampler = WavChunkLayout::Sampler;

struct WavFormat {
    AudioSampleEncoding encoding;
    int64_t channels = 0;
    int64_t sampleRate = 0;
};

constexpr uint16_t formatPCM = 1;
constexpr uint16_t formatFloat = 3;
constexpr uint16_t formatExtensible = 0xFFFE;

// The "fmt " payload (at least 16 bytes) as an encoding, channels and rate.
WavFormat parseFormat(const Bytes& b, const RawChunk& fmt)
{
    const int64_t at = fmt.start;
    uint16_t code = b.u16(at, false);
    const int64_t channels = b.u16(at + 2, false);
    const int64_t sampleRate = b.u32(at + 4, false);
    const int64_t blockAlign = b.u16(at + 12, false);
    const int64_t bitsPerSample = b.u16(at + 14, false);
    int64_t validBits = bitsPerSample;
    if (code == formatExtensible && fmt.size >= 40) {
        if (const uint16_t stored = b.u16(at + 18, false))
            validBits = stored;
        code = b.u16(at + 24, false); // the first two bytes of the sub-format
    }
    if (channels == 0 || sampleRate == 0)
        throw AudioFileError::unreadable("bad format chunk");

    const int64_t bytes = (blockAlign != 0 && blockAlign % channels == 0) ? blockAlign / channels
                                                                          : (bitsPerSample + 7) / 8;
    AudioSampleEncoding e;
    if (code == formatPCM && bytes >= 1 && bytes <= 4)
        e = {AudioSampleEncoding::Kind::int_, bytes, std::min(validBits, bytes * 8), false, bytes == 1};
    else if (code == formatFloat && (bytes == 4 || bytes == 8))
        e = {AudioSampleEncoding::Kind::float_, bytes, bytes * 8, false, false};
    else
        throw AudioFileError::unsupported("WAV format " + std::to_string(code) + ", "
            + std::to_string(bitsPerSample) + " bits");
    return {e, channels, sampleRate};
}

// The cue points of the first "cue " chunk, read before every other chunk.
struct CuePoints {
    const RawChunk* chunk = nullptr;
    std::vector<Field> fields;
    // Cue identifier to table index (a repeated identifier maps to the later record).
    std::unordered_map<uint32_t, int64_t> indexByID;
};

CuePoints readCuePoints(const Bytes& b, const std::vector<RawChunk>& chunks, PositionTable& table)
{
    CuePoints cue;
    cue.chunk = detail::firstChunk(chunks, "cue ");
    if (!cue.chunk || cue.chunk->size < Cue::firstPoint) {
        cue.chunk = nullptr;
        return cue;
    }
    const int64_t at = cue.chunk->start;
    const int64_t records =
        std::min<int64_t>(b.u32(at + Cue::count, false), (cue.chunk->size - Cue::firstPoint) / Cue::pointSize);
    // Sized once: a cue chunk may hold millions of records, two fields each.
    cue.fields.reserve(size_t(2 * records));
    cue.indexByID.reserve(size_t(records));
    table.positions.reserve(table.positions.size() + size_t(records));
    for (int64_t r = 0; r < records; ++r) {
        const int64_t rec = Cue::point(r);
        const uint32_t id = b.u32(at + rec + Cue::id, false);
        const uint32_t position = b.u32(at + rec + Cue::position, false);
        const uint32_t sampleOffset = b.u32(at + rec + Cue::sampleOffset, false);
        const uint32_t value = sampleOffset != 0 ? sampleOffset : position;
        const int64_t index = table.append(value);
        cue.indexByID[id] = index;
        // Only the slots that hold the chosen value follow the position.
        if (position == value)
            cue.fields.push_back({rec + Cue::position, index, Field::Kind::frame(), false});
        if (sampleOffset == value)
            cue.fields.push_back({rec + Cue::sampleOffset, index, Field::Kind::frame(), false});
    }
    return cue;
}

// The loop records of a "smpl" chunk; its first record becomes the file's loop
// when none has been chosen yet and it is not empty.
void readSamplerLoops(const Bytes& b, const RawChunk& raw, PositionTable& table, AudioFileChunk& chunk,
    std::optional<AudioFileLoop>& loop)
{
    if (raw.size < Sampler::headerSize)
        return;
    const int64_t loops = std::min<int64_t>(b.u32(raw.start + Sampler::loopCount, false),
        (raw.size - Sampler::headerSize) / Sampler::loopSize);
    for (int64_t j = 0; j < loops; ++j) {
        const int64_t rec = Sampler::loop(j);
        const int64_t start = table.append(b.u32(raw.start + rec + Sampler::loopStart, false));
        const int64_t end = table.append(int64_t(b.u32(raw.start + rec + Sampler::loopEnd, false)) + 1);
        chunk.fields.push_back({rec + Sampler::loopStart, start, Field::Kind::frame(), false});
        chunk.fields.push_back({rec + Sampler::loopEnd, end, Field::Kind::inclusiveEnd(), false});
        if (j == 0 && !loop && table[start] < table[end])
            loop = AudioFileLoop{start, end};
    }
}

// The region lengths of "ltxt" labels in a "LIST" chunk of type "adtl"; each
// ends a region that starts at a cue point.
void readLabels(const Bytes& b, const RawChunk& raw, const CuePoints& cue, PositionTable& table,
    AudioFileChunk& chunk)
{
    if (raw.size < 12 || b.fourCC(raw.start) != "adtl")
        return;
    int64_t offset = 4;
    while (raw.size - offset >= 8) {
        const int64_t size = b.u32(raw.start + offset + 4, false);
        if (size >= 8 && raw.size >= offset + 16 && b.fourCC(raw.start + offset) == "ltxt") {
            const auto found = cue.indexByID.find(b.u32(raw.start + offset + 8, false));
            if (found != cue.indexByID.end()) {
                const int64_t length = b.u32(raw.start + offset + 12, false);
                const int64_t index = table.append(table[found->second] + length);
                chunk.fields.push_back({offset + 12, index, Field::Kind::length(found->second), false});
            }
        }
        offset += 8 + size + (size & 1);
    }
}

} // namespace

AudioFileContents readWAV(std::span<const uint8_t> data)
{
    const Bytes b(data);
    const std::vector<RawChunk> raws = scanChunks(b, false, "data");
    const RawChunk* fmt = detail::firstChunk(raws, "fmt ");
    if (!fmt || fmt->size < 16)
        throw AudioFileError::unreadable("no format chunk");
    const RawChunk* audio = detail::firstChunk(raws, "data");
    if (!audio)
        throw AudioFileError::unreadable("no audio data");
    const WavFormat format = parseFormat(b, *fmt);

    AudioFileContents contents;
    const int64_t frames = audio->size / (format.encoding.bytes * format.channels);
    contents.buffer = detail::decodeAudio(b, audio->start, frames, format.channels, format.sampleRate, format.encoding);
    contents.format = {AudioContainer::wav, format.encoding, double(format.sampleRate), "WAV",
        format.encoding.description(), "wav"};

    PositionTable table{frames, {}};
    CuePoints cue = readCuePoints(b, raws, table);
    for (const RawChunk& raw : raws) {
        AudioFileChunk chunk{raw.id, {}, {}};
        if (raw.id != "data") {
            chunk.data = detail::payloadOf(b, raw);
            if (&raw == cue.chunk)
                chunk.fields = std::move(cue.fields);
            else if (raw.id == "smpl")
                readSamplerLoops(b, raw, table, chunk, contents.loop);
            else if (raw.id == "LIST")
                readLabels(b, raw, cue, table, chunk);
        }
        contents.chunks.push_back(std::move(chunk));
    }
    contents.positions = std::move(table.positions);
    return contents;
}

} // namespace zorv::AudioFileCodec
