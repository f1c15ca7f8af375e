// The AIFF and AIFC parser of the native reader: "COMM" (with the AIFC
// compression types), "SSND", and the frame positions of "MARK" with the
// sustain loop of "INST".

#include "audio/codec/AiffChunkLayout.h"
#include "audio/codec/AudioFileError.h"
#include "audio/codec/Extended80.h"
#include "audio/codec/NativeReader.h"
#include "audio/codec/NativeReaderSupport.h"

#include <cmath>
#include <unordered_map>

namespace zorv::AudioFileCodec {

namespace {

using detail::PositionTable;
using Field = AudioFilePositionField;
using Kind = AudioSampleEncoding::Kind;
namespace Mark = AiffChunkLayout::Mark;
namespace Inst = AiffChunkLayout::Inst;

struct AiffFormat {
    AudioSampleEncoding encoding;
    int64_t channels = 0;
    int64_t frames = 0; // as COMM declares them
    double sampleRate = 0;
};

// The encoding an AIFC compression type names; bytes 0 means "from COMM".
AudioSampleEncoding compressionEncoding(const std::string& type)
{
    if (type == "NONE" || type == "twos")
        return {Kind::int_, 0, 0, true, false};
    if (type == "sowt")
        return {Kind::int_, 0, 0, false, false};
    if (type == "in24")
        return {Kind::int_, 3, 24, true, false};
    if (type == "in32")
        return {Kind::int_, 4, 32, true, false};
    if (type == "fl32" || type == "FL32")
        return {Kind::float_, 4, 32, true, false};
    if (type == "fl64" || type == "FL64")
        return {Kind::float_, 8, 64, true, false};
    throw AudioFileError::unsupported("AIFC '" + type + "'");
}

// The rate of the extended float at offset 8, refused when it is zero, not a
// number, not above 0, or beyond what a whole-hertz rate can hold.
bool validRate(const Extended80& stored, double rate)
{
    if ((stored.signExponent & 0x7FFF) == 0 && stored.mantissa == 0)
        return false;
    return rate > 0 && rate < 0x1p63; // false for NaN; infinity is beyond
}

AiffFormat parseComm(const Bytes& b, const RawChunk& comm, bool aifc)
{
    const int64_t at = comm.start;
    AiffFormat format;
    format.channels = b.u16(at, true);
    format.frames = b.u32(at + 2, true);
    const int64_t sampleSize = int16_t(b.u16(at + 6, true));
    const Extended80 stored = Extended80::load(b.start + at + 8);
    format.sampleRate = stored.toDouble();
    if (!validRate(stored, format.sampleRate) || format.channels == 0 || sampleSize <= 0)
        throw AudioFileError::unreadable("bad COMM chunk");

    AudioSampleEncoding e{Kind::int_, 0, 0, true, false};
    if (aifc) {
        if (comm.size < 22)
            throw AudioFileError::unreadable("bad AIFC COMM chunk");
        e = compressionEncoding(b.fourCC(at + 18));
    }
    if (e.bytes == 0) {
        if (sampleSize > 32)
            throw AudioFileError::unsupported("AIFF " + std::to_string(sampleSize) + " bits");
        e.bytes = (sampleSize + 7) / 8;
        e.validBits = sampleSize;
    }
    format.encoding = e;
    return format;
}

// The markers of a "MARK" chunk (entries: id, position, counted name padded
// to an even length).
void readMarkers(const Bytes& b, const RawChunk& raw, PositionTable& table,
    std::unordered_map<uint16_t, int64_t>& indexByID, AudioFileChunk& chunk)
{
    if (raw.size < Mark::firstMarker)
        return;
    const int64_t count = b.u16(raw.start + Mark::count, true);
    int64_t offset = Mark::firstMarker;
    for (int64_t i = 0; i < count && raw.size >= offset + Mark::fixedSize; ++i) {
        const uint16_t id = b.u16(raw.start + offset + Mark::id, true);
        const int64_t index = table.append(b.u32(raw.start + offset + Mark::position, true));
        indexByID[id] = index;
        chunk.fields.push_back({offset + Mark::position, index, Field::Kind::frame(), true});
        offset += Mark::markerSize(b.start[raw.start + offset + Mark::nameLength]);
    }
}

// The sustain loop of the first "INST" chunk, between two markers.
std::optional<AudioFileLoop> readSustainLoop(const Bytes& b, const std::vector<RawChunk>& raws,
    const PositionTable& table, const std::unordered_map<uint16_t, int64_t>& indexByID)
{
    const RawChunk* inst = detail::firstChunk(raws, "INST");
    const int64_t sustain = Inst::sustainLoop;
    if (!inst || inst->size < Inst::size || b.u16(inst->start + sustain + Inst::playMode, true) == 0)
        return std::nullopt;
    const auto begin = indexByID.find(b.u16(inst->start + sustain + Inst::beginMarker, true));
    const auto end = indexByID.find(b.u16(inst->start + sustain + Inst::endMarker, true));
    if (begin == indexByID.end() || end == indexByID.end() || table[begin->second] >= table[end->second])
        return std::nullopt;
    return AudioFileLoop{begin->second, end->second};
}

} // namespace

AudioFileContents readAIFF(std::span<const uint8_t> data, bool aifc)
{
    const Bytes b(data);
    const std::vector<RawChunk> raws = scanChunks(b, true, "SSND");
    const RawChunk* comm = detail::firstChunk(raws, "COMM");
    if (!comm || comm->size < 18)
        throw AudioFileError::unreadable("no COMM chunk");
    const AiffFormat format = parseComm(b, *comm, aifc);

    // Sound data start after the offset and block-size fields, plus the offset.
    int64_t frames = 0;
    int64_t audioStart = 0;
    const RawChunk* ssnd = detail::firstChunk(raws, "SSND");
    if (ssnd && ssnd->size >= 8) {
        const int64_t offset = b.u32(ssnd->start, true);
        const int64_t available = std::max<int64_t>(0, ssnd->size - offset - 8);
        frames = std::min(format.frames, available / (format.encoding.bytes * format.channels));
        audioStart = ssnd->start + 8 + offset;
    }
    const int64_t bufferRate = std::max<int64_t>(1, std::llround(format.sampleRate));

    AudioFileContents contents;
    contents.buffer = detail::decodeAudio(b, audioStart, frames, format.channels, bufferRate, format.encoding);
    contents.format = {aifc ? AudioContainer::aifc : AudioContainer::aiff, format.encoding, format.sampleRate,
        aifc ? "AIFC" : "AIFF", format.encoding.description(), "aiff"};

    PositionTable table{frames, {}};
    std::unordered_map<uint16_t, int64_t> markerIndexByID;
    for (const RawChunk& raw : raws) {
        AudioFileChunk chunk{raw.id, {}, {}};
        if (raw.id != "SSND") {
            chunk.data = detail::payloadOf(b, raw);
            if (raw.id == "MARK")
                readMarkers(b, raw, table, markerIndexByID, chunk);
        }
        contents.chunks.push_back(std::move(chunk));
    }
    contents.loop = readSustainLoop(b, raws, table, markerIndexByID);
    contents.positions = std::move(table.positions);
    return contents;
}

} // namespace zorv::AudioFileCodec
