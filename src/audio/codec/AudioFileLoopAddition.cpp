// addingLoop: stores a loop as a "smpl" loop record (WAV) or as two markers
// named by the "INST" sustain loop (AIFF/AIFC).
#include "audio/codec/AudioFileLoopEditing.h"

#include "audio/codec/ByteOrder.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

namespace zorv::AudioFileCodec {

namespace {

using Field = AudioFilePositionField;

constexpr int64_t smplHeaderSize = 36;
constexpr int64_t loopRecordSize = 24;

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
        if (chunk.id != "smpl" || int64_t(chunk.data.size()) < smplHeaderSize)
            continue;
        const uint32_t k = readU32(chunk.data, 28, false);
        if (k == 0xFFFFFFFF)
            return false;
        insert(chunk, smplHeaderSize, ByteString(loopRecordSize, 0));
        storeU32(chunk.data.data() + 28, k + 1, false);
        chunk.fields.push_back({smplHeaderSize + 8, n, Field::Kind::frame(), false});
        chunk.fields.push_back({smplHeaderSize + 12, n + 1, Field::Kind::inclusiveEnd(), false});
        return true;
    }
    AudioFileChunk chunk{"smpl", {}, {}};
    const double period = std::round(1e9 / double(std::max<int64_t>(1, out.buffer.sampleRate)));
    for (uint32_t v : {0u, 0u, uint32_t(std::clamp(period, 0.0, 4294967295.0)), 60u, 0u, 0u, 0u, 1u, 0u})
        appendU32(chunk.data, v, false);
    chunk.data.resize(chunk.data.size() + loopRecordSize, 0);
    chunk.fields.push_back({44, n, Field::Kind::frame(), false});
    chunk.fields.push_back({48, n + 1, Field::Kind::inclusiveEnd(), false});
    out.chunks.push_back(std::move(chunk));
    return true;
}

// One "MARK" entry: id, a zero position slot, the counted name, even padding.
ByteString marker(uint16_t id, std::string_view name)
{
    ByteString entry;
    appendU16(entry, id, true);
    appendU32(entry, 0, true);
    const size_t q = std::min<size_t>(name.size(), 255);
    entry.push_back(uint8_t(q));
    appendBytes(entry, name.substr(0, q));
    if (q % 2 == 0)
        entry.push_back(0);
    return entry;
}

// The marker entries of a "MARK" payload as far as they fit: their ids and
// the end of the last one.
struct MarkerWalk {
    std::set<uint16_t> ids;
    int64_t end = 2;
};

MarkerWalk walkMarkers(const ByteString& data)
{
    MarkerWalk walk;
    if (data.size() < 2)
        return walk;
    const int64_t count = readU16(data, 0, true);
    const int64_t size = int64_t(data.size());
    for (int64_t i = 0; i < count && walk.end + 7 <= size; ++i) {
        walk.ids.insert(readU16(data, walk.end, true));
        const int64_t n = data[size_t(walk.end + 6)];
        walk.end += 7 + n + ((n & 1) ? 0 : 1);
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
        if (chunk.id != "MARK" || chunk.data.size() < 2)
            continue;
        const uint16_t c = readU16(chunk.data, 0, true);
        if (c > 65533)
            return false;
        const int64_t p = walkMarkers(chunk.data).end;
        insert(chunk, p, entries);
        storeU16(chunk.data.data(), uint16_t(c + 2), true);
        chunk.fields.push_back({p + 2, n, Field::Kind::frame(), true});
        chunk.fields.push_back({p + startLength + 2, n + 1, Field::Kind::frame(), true});
        return true;
    }
    AudioFileChunk chunk{"MARK", {}, {}};
    appendU16(chunk.data, 2, true);
    chunk.data.insert(chunk.data.end(), entries.begin(), entries.end());
    chunk.fields.push_back({4, n, Field::Kind::frame(), true});
    chunk.fields.push_back({4 + startLength, n + 1, Field::Kind::frame(), true});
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
    if (inst != chunks.end() && inst->data.size() >= 20) {
        storeU16(inst->data.data() + 8, 1, true);
        storeU16(inst->data.data() + 10, b, true);
        storeU16(inst->data.data() + 12, e, true);
        return;
    }
    AudioFileChunk chunk{"INST", {60, 0, 0, 127, 1, 127}, {}};
    for (uint16_t v : {uint16_t(0), uint16_t(1), b, e, uint16_t(0), uint16_t(0), uint16_t(0)})
        appendU16(chunk.data, v, true);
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
