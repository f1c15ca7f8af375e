// addingLoop: stores a loop as a "smpl" loop record (WAV) or as two markers
// named by the "INST" sustain loop (AIFF/AIFC).
#include "audio/codec/AudioFileLoopEditing.h"

#include "audio/codec/AiffChunkLayout.h"
#include "audio/codec/ByteOrder.h"
#include "audio/codec/WavChunkLayout.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

namespace zorv::AudioFileCodec {

namespace {

using Field = AudioFilePositionField;
namespace Sampler = WavChunkLayout::Sampler;
namespace Mark = AiffChunkLayout::Mark;
namespace Inst = AiffChunkLayout::Inst;

// Inserts bytes into a payload; fields at or after `at` move up with them.
void insert(AudioFileChunk& chunk, int64_t at, const ByteString& bytes)
{
    chunk.data.insert(chunk.data.begin() + at, bytes.begin(), bytes.end());
    for (Field& field : chunk.fields) {
        if (field.offset >= at)
            field.offset += int64_t(bytes.size());
    }
}

// The WAV reader takes the first loop record of the first "smpl" chunk as the
// file's loop, so the new record goes in front of the records already there
// (they all stay, after it): the loop saved is the loop read back.
bool addSamplerLoop(AudioFileContents& out, int64_t n)
{
    for (AudioFileChunk& chunk : out.chunks) {
        if (chunk.id != "smpl" || int64_t(chunk.data.size()) < Sampler::headerSize)
            continue;
        const uint32_t k = readU32(chunk.data, Sampler::loopCount, false);
        if (k == 0xFFFFFFFF)
            return false;
        const int64_t first = Sampler::loop(0);
        insert(chunk, first, ByteString(Sampler::loopSize, 0));
        storeU32(chunk.data.data() + Sampler::loopCount, k + 1, false);
        chunk.fields.push_back({first + Sampler::loopStart, n, Field::Kind::frame(), false});
        chunk.fields.push_back({first + Sampler::loopEnd, n + 1, Field::Kind::inclusiveEnd(), false});
        return true;
    }
    // A header of zeros but for the sample period, the unity note (middle C)
    // and the count, and one zero loop record.
    AudioFileChunk chunk{"smpl", ByteString(size_t(Sampler::loop(1)), 0), {}};
    uint8_t* header = chunk.data.data();
    const double period = std::round(1e9 / double(std::max<int64_t>(1, out.buffer.sampleRate)));
    storeU32(header + Sampler::samplePeriod, uint32_t(std::clamp(period, 0.0, 4294967295.0)), false);
    storeU32(header + Sampler::unityNote, 60, false);
    storeU32(header + Sampler::loopCount, 1, false);
    chunk.fields.push_back({Sampler::loop(0) + Sampler::loopStart, n, Field::Kind::frame(), false});
    chunk.fields.push_back({Sampler::loop(0) + Sampler::loopEnd, n + 1, Field::Kind::inclusiveEnd(), false});
    out.chunks.push_back(std::move(chunk));
    return true;
}

// One "MARK" entry: id, a zero position slot, the counted name, even padding.
ByteString marker(uint16_t id, std::string_view name)
{
    const size_t q = std::min<size_t>(name.size(), 255);
    ByteString entry(size_t(Mark::markerSize(int64_t(q))), 0);
    storeU16(entry.data() + Mark::id, id, true);
    entry[Mark::nameLength] = uint8_t(q);
    std::copy_n(name.begin(), q, entry.begin() + Mark::fixedSize);
    return entry;
}

// The marker entries of a "MARK" payload as far as they fit: their ids and
// the end of the last one.
struct MarkerWalk {
    std::set<uint16_t> ids;
    int64_t end = Mark::firstMarker;
};

MarkerWalk walkMarkers(const ByteString& data)
{
    MarkerWalk walk;
    if (int64_t(data.size()) < Mark::firstMarker)
        return walk;
    const int64_t count = readU16(data, Mark::count, true);
    const int64_t size = int64_t(data.size());
    for (int64_t i = 0; i < count && walk.end + Mark::fixedSize <= size; ++i) {
        walk.ids.insert(readU16(data, walk.end + Mark::id, true));
        walk.end += Mark::markerSize(data[size_t(walk.end + Mark::nameLength)]);
    }
    walk.end = std::min(walk.end, size);
    return walk;
}

// Two new non-zero ids that no "MARK" chunk uses: the largest id + 1 and + 2,
// or the two smallest free ids when those would not fit in 16 bits.
std::optional<std::pair<uint16_t, uint16_t>> newMarkerIDs(const std::vector<AudioFileChunk>& chunks)
{
    std::set<uint16_t> used;
    for (const AudioFileChunk& chunk : chunks) {
        if (chunk.id == "MARK")
            used.merge(walkMarkers(chunk.data).ids);
    }
    const int64_t largest = used.empty() ? 0 : *used.rbegin();
    if (largest <= 65533)
        return std::pair{uint16_t(largest + 1), uint16_t(largest + 2)};
    std::vector<uint16_t> free;
    for (uint32_t id = 1; id <= 65535 && free.size() < 2; ++id) {
        if (!used.contains(uint16_t(id)))
            free.push_back(uint16_t(id));
    }
    if (free.size() < 2)
        return std::nullopt;
    return std::pair{free[0], free[1]};
}

// The two loop markers; false when the marker count is already at its maximum.
bool addLoopMarkers(AudioFileContents& out, int64_t n, uint16_t b, uint16_t e)
{
    const ByteString entries = [&] {
        ByteString bytes = marker(b, "Loop Start");
        const ByteString end = marker(e, "Loop End");
        bytes.insert(bytes.end(), end.begin(), end.end());
        return bytes;
    }();
    const int64_t startLength = int64_t(marker(b, "Loop Start").size());
    for (AudioFileChunk& chunk : out.chunks) {
        if (chunk.id != "MARK" || int64_t(chunk.data.size()) < Mark::firstMarker)
            continue;
        const uint16_t c = readU16(chunk.data, Mark::count, true);
        if (c > 65533)
            return false;
        const int64_t p = walkMarkers(chunk.data).end;
        insert(chunk, p, entries);
        storeU16(chunk.data.data() + Mark::count, uint16_t(c + 2), true);
        chunk.fields.push_back({p + Mark::position, n, Field::Kind::frame(), true});
        chunk.fields.push_back({p + startLength + Mark::position, n + 1, Field::Kind::frame(), true});
        return true;
    }
    AudioFileChunk chunk{"MARK", {}, {}};
    appendU16(chunk.data, 2, true);
    chunk.data.insert(chunk.data.end(), entries.begin(), entries.end());
    const int64_t p = Mark::firstMarker;
    chunk.fields.push_back({p + Mark::position, n, Field::Kind::frame(), true});
    chunk.fields.push_back({p + startLength + Mark::position, n + 1, Field::Kind::frame(), true});
    const auto ssnd = std::find_if(out.chunks.begin(), out.chunks.end(), [](const auto& c) { return c.id == "SSND"; });
    out.chunks.insert(ssnd, std::move(chunk));
    return true;
}

// The sustain loop between the two markers. The AIFF reader looks only at the
// first "INST" chunk, so a short first one gets a full chunk in front of it.
void setSustainLoop(AudioFileContents& out, uint16_t b, uint16_t e)
{
    auto& chunks = out.chunks;
    const auto inst = std::find_if(chunks.begin(), chunks.end(), [](const auto& c) { return c.id == "INST"; });
    const auto setSustain = [&](uint8_t* data) {
        uint8_t* loop = data + Inst::sustainLoop;
        storeU16(loop + Inst::playMode, 1, true); // forward
        storeU16(loop + Inst::beginMarker, b, true);
        storeU16(loop + Inst::endMarker, e, true);
    };
    if (inst != chunks.end() && int64_t(inst->data.size()) >= Inst::size) {
        setSustain(inst->data.data());
        return;
    }
    // Middle C over every note and velocity, no gain, the release loop off.
    AudioFileChunk chunk{"INST", ByteString(size_t(Inst::size), 0), {}};
    chunk.data[Inst::baseNote] = 60;
    chunk.data[Inst::highNote] = 127;
    chunk.data[Inst::lowVelocity] = 1;
    chunk.data[Inst::highVelocity] = 127;
    setSustain(chunk.data.data());
    if (inst != chunks.end()) {
        chunks.insert(inst, std::move(chunk));
        return;
    }
    const auto mark = std::find_if(chunks.begin(), chunks.end(), [](const auto& c) { return c.id == "MARK"; });
    chunks.insert(mark == chunks.end() ? chunks.end() : mark + 1, std::move(chunk));
}

} // namespace

std::optional<AudioFileContents> addingLoop(const AudioFileContents& contents, FrameRange range)
{
    if (contents.loop || range.isEmpty() || contents.format.container == AudioContainer::coreAudio)
        return std::nullopt;
    AudioFileContents out = contents;
    const int64_t n = int64_t(out.positions.size());
    out.positions.push_back(range.lower);
    out.positions.push_back(range.upper);
    out.loop = AudioFileLoop{n, n + 1};
    if (out.format.container == AudioContainer::wav) {
        if (!addSamplerLoop(out, n))
            return std::nullopt;
        return out;
    }
    const auto ids = newMarkerIDs(out.chunks);
    if (!ids || !addLoopMarkers(out, n, ids->first, ids->second))
        return std::nullopt;
    setSustainLoop(out, ids->first, ids->second);
    return out;
}

} // namespace zorv::AudioFileCodec
