// removingLoop: cuts the stored loop's record or markers out of the chunks and
// drops its two entries from the position table.
#include "audio/codec/AudioFileLoopEditing.h"

#include "audio/codec/AiffChunkLayout.h"
#include "audio/codec/ByteOrder.h"
#include "audio/codec/WavChunkLayout.h"

#include <algorithm>
#include <set>

namespace zorv::AudioFileCodec {

namespace {

namespace Sampler = WavChunkLayout::Sampler;
namespace Mark = AiffChunkLayout::Mark;
namespace Inst = AiffChunkLayout::Inst;
namespace Comt = AiffChunkLayout::Comt;

// Names a field by chunk index and payload offset. The offset holds only until bytes before it in
// the same chunk are cut; the chunk index stays valid because no step here adds or drops a chunk.
struct FieldAt {
    size_t chunk = 0;
    int64_t offset = 0;
};

// The first field of a chunk with this id that refers to the table index.
std::optional<FieldAt> fieldOf(const std::vector<AudioFileChunk>& chunks, std::string_view id, int64_t index)
{
    for (size_t c = 0; c < chunks.size(); ++c) {
        if (chunks[c].id != id)
            continue;
        for (const AudioFilePositionField& field : chunks[c].fields) {
            if (field.index == index)
                return FieldAt{c, field.offset};
        }
    }
    return std::nullopt;
}

// Removes `count` payload bytes at `at`; fields inside the cut go, fields
// after it move down.
void cut(AudioFileChunk& chunk, int64_t at, int64_t count)
{
    // Nothing is checked here: the caller must make sure that at + count lies within the payload.
    chunk.data.erase(chunk.data.begin() + at, chunk.data.begin() + at + count);
    std::vector<AudioFilePositionField> kept;
    for (AudioFilePositionField field : chunk.fields) {
        // With 24 bytes cut at 36, a field at 68 moves to 44, one at 44 goes with the cut, and one
        // at 20 stays where it is.
        if (field.offset >= at + count)
            field.offset -= count;
        else if (field.offset >= at)
            continue;
        kept.push_back(field);
    }
    chunk.fields = std::move(kept);
}

// Clears every "INST" loop and "COMT" link that names a removed marker.
void unlinkMarkers(std::vector<AudioFileChunk>& chunks, const std::set<uint16_t>& removed)
{
    if (removed.empty())
        return;
    for (AudioFileChunk& chunk : chunks) {
        uint8_t* p = chunk.data.data();
        const int64_t size = int64_t(chunk.data.size());
        if (chunk.id == "INST" && size >= Inst::size) {
            for (uint8_t* loop : {p + Inst::sustainLoop, p + Inst::releaseLoop}) {
                // One removed end is enough to clear the whole loop, since a loop with a single
                // valid marker can't be played.
                if (removed.contains(loadU16(loop + Inst::beginMarker, true))
                    || removed.contains(loadU16(loop + Inst::endMarker, true)))
                    std::fill_n(loop, Inst::loopSize, 0);
            }
        } else if (chunk.id == "COMT" && size >= Comt::firstComment) {
            const int64_t n = loadU16(p + Comt::count, true);
            int64_t at = Comt::firstComment;
            // The stored count comes from the file and may promise more comments than the payload
            // holds, so the walk also stops when a fixed part no longer fits.
            for (int64_t i = 0; i < n && at + Comt::fixedSize <= size; ++i) {
                // Marker id 0 is how a comment says that it belongs to no marker; the comment and
                // its text stay.
                if (removed.contains(loadU16(p + at + Comt::marker, true)))
                    storeU16(p + at + Comt::marker, 0, true);
                at += Comt::commentSize(loadU16(p + at + Comt::textLength, true));
            }
        }
    }
}

// Finds both markers before cutting either, then collects their ids so that the links to them are
// cleared in one pass at the end.
void cutMarkers(AudioFileContents& out, int64_t s, int64_t e)
{
    std::vector<FieldAt> cuts;
    for (int64_t index : {s, e}) {
        if (auto found = fieldOf(out.chunks, "MARK", index))
            cuts.push_back(*found);
    }
    // The later entry first, so the earlier one's offset stays valid.
    std::stable_sort(cuts.begin(), cuts.end(), [](const FieldAt& a, const FieldAt& b) { return a.offset > b.offset; });
    std::set<uint16_t> removed;
    for (const FieldAt& at : cuts) {
        AudioFileChunk& chunk = out.chunks[at.chunk];
        // The table refers to the position field inside a marker, so stepping back by that field's
        // place gives the marker's first byte.
        const int64_t m = at.offset - Mark::position;
        const int64_t size = int64_t(chunk.data.size());
        if (m < Mark::firstMarker || size < m + Mark::fixedSize)
            continue;
        // The id has to be read before the cut takes its bytes away.
        removed.insert(readU16(chunk.data, m + Mark::id, true));
        // A marker's size depends on its name length. The limit of size - m keeps a name that
        // claims to run past the payload from cutting beyond its end.
        cut(chunk, m, std::min(Mark::markerSize(chunk.data[size_t(m + Mark::nameLength)]), size - m));
        // A count already at 0 stays there, as lowering it would wrap to 65535.
        if (const uint16_t count = readU16(chunk.data, Mark::count, true); count > 0)
            storeU16(chunk.data.data() + Mark::count, uint16_t(count - 1), true);
    }
    unlinkMarkers(out.chunks, removed);
}

// Looks up the start position alone, because the record around it is cut whole.
void cutSamplerLoop(AudioFileContents& out, int64_t s)
{
    const auto found = fieldOf(out.chunks, "smpl", s);
    if (!found)
        return;
    AudioFileChunk& chunk = out.chunks[found->chunk];
    const int64_t r = found->offset - Sampler::loopStart;
    // A start field lying in the header or in a truncated record leaves the chunk as it is.
    if (r < Sampler::headerSize || r + Sampler::loopSize > int64_t(chunk.data.size()))
        return;
    cut(chunk, r, Sampler::loopSize);
    if (const uint32_t count = readU32(chunk.data, Sampler::loopCount, false); count > 0)
        storeU32(chunk.data.data() + Sampler::loopCount, count - 1, false);
}

// Drops the fields of S and E and lowers every later index by the number of
// the two below it.
void renumber(std::vector<AudioFileChunk>& chunks, int64_t s, int64_t e)
{
    // With s = 1 and e = 3, index 0 stays 0, 2 becomes 1 and 5 becomes 3.
    const auto lowered = [&](int64_t i) { return i - (s < i ? 1 : 0) - (e < i ? 1 : 0); };
    using Tag = AudioFilePositionField::Kind::Tag;
    for (AudioFileChunk& chunk : chunks) {
        std::vector<AudioFilePositionField> kept;
        for (AudioFilePositionField field : chunk.fields) {
            // Only the reference goes: the bytes of such a field stay in the payload with the
            // value they had.
            if (field.index == s || field.index == e)
                continue;
            // A length depends on two table entries, so it is dropped when either one goes and
            // otherwise has both indices lowered.
            if (field.kind.tag == Tag::length) {
                if (field.kind.from == s || field.kind.from == e)
                    continue;
                field.kind.from = lowered(field.kind.from);
            }
            field.index = lowered(field.index);
            kept.push_back(field);
        }
        chunk.fields = std::move(kept);
    }
}

} // namespace

AudioFileContents removingLoop(const AudioFileContents& contents)
{
    if (!contents.loop)
        return contents;
    AudioFileContents out = contents;
    // Both are indices into the old table. The chunk cuts and renumber() need them in that sense,
    // so the fields keep their old numbers until the table has been rebuilt.
    const int64_t s = contents.loop->start;
    const int64_t e = contents.loop->end;
    switch (out.format.container) {
    case AudioContainer::aiff:
    case AudioContainer::aifc:
        cutMarkers(out, s, e);
        break;
    case AudioContainer::wav:
        cutSamplerLoop(out, s);
        break;
    case AudioContainer::coreAudio:
        break;
    }
    std::vector<int64_t> table;
    // The remaining entries keep their order, which is what lets renumber() work out each new
    // index by counting the removed ones below it.
    for (int64_t i = 0; i < int64_t(out.positions.size()); ++i) {
        if (i != s && i != e)
            table.push_back(out.positions[size_t(i)]);
    }
    out.positions = std::move(table);
    renumber(out.chunks, s, e);
    out.loop.reset();
    return out;
}

} // namespace zorv::AudioFileCodec
