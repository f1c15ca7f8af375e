// editorPositions, markerChunk and the payload number readers; the loop's
// removal and addition live in AudioFileLoopRemoval.cpp and
// AudioFileLoopAddition.cpp.
#include "audio/codec/AudioFileLoopEditing.h"

#include "audio/codec/AiffChunkLayout.h"
#include "audio/codec/ByteOrder.h"
#include "audio/codec/WavChunkLayout.h"

#include <algorithm>

namespace zorv::AudioFileCodec {

// The offset is not checked, so the caller must know that four bytes lie there, as addSamplerLoop
// does by testing the payload size first.
uint32_t readU32(const ByteString& data, int64_t offset, bool bigEndian)
{
    return loadU32(data.data() + offset, bigEndian);
}

uint16_t readU16(const ByteString& data, int64_t offset, bool bigEndian)
{
    return loadU16(data.data() + offset, bigEndian);
}

// Splits the table into plain markers, in table order, and the loop. Positions 100, 500, 900 with
// loop indices 1 and 2 give the marker 100 and the loop 500 to 900; without a valid loop all three
// are markers.
EditorPositions editorPositions(const AudioFileContents& contents)
{
    EditorPositions out;
    const auto& table = contents.positions;
    const auto& loop = contents.loop;
    const int64_t size = int64_t(table.size());
    // A loop whose indices are not in the table is treated as no loop.
    const bool validLoop = loop && loop->start >= 0 && loop->end >= 0 && loop->start < size && loop->end < size
        && loop->start != loop->end;
    for (int64_t i = 0; i < size; ++i) {
        if (!validLoop || (i != loop->start && i != loop->end))
            out.markers.push_back(table[size_t(i)]);
    }
    if (validLoop) {
        const int64_t lower = table[size_t(loop->start)];
        // A start after its end is shown as an empty loop at the start.
        out.loop = FrameRange{lower, std::max(lower, table[size_t(loop->end)])};
    }
    return out;
}

// Field i refers to positions[i], so the caller must put the markers at the front of the table in
// the same order. The position bytes stay zero here.
AudioFileChunk markerChunk(int64_t count, bool wav)
{
    using Kind = AudioFilePositionField::Kind;
    AudioFileChunk chunk;
    count = std::max<int64_t>(0, count);
    if (wav) {
        namespace Cue = WavChunkLayout::Cue;
        chunk.id = "cue ";
        // The offset of the record after the last one is also the payload's size.
        chunk.data.assign(size_t(Cue::point(count)), 0);
        storeU32(chunk.data.data() + Cue::count, uint32_t(std::min<int64_t>(count, 0xFFFFFFFF)), false);
        for (int64_t i = 0; i < count; ++i) {
            const int64_t r = Cue::point(i);
            storeU32(chunk.data.data() + r + Cue::id, uint32_t(i + 1), false);
            std::copy_n("data", 4, chunk.data.begin() + r + Cue::dataChunkId);
            // Both fields share one index, so they always get the same position.
            chunk.fields.push_back({r + Cue::position, i, Kind::frame(), false});
            chunk.fields.push_back({r + Cue::sampleOffset, i, Kind::frame(), false});
        }
        return chunk;
    }
    // Markers with empty names.
    namespace Mark = AiffChunkLayout::Mark;
    chunk.id = "MARK";
    // The count field has 16 bits; markers beyond 65535 get no entry.
    const int64_t m = std::min<int64_t>(count, 65535);
    const int64_t entry = Mark::markerSize(0);
    chunk.data.assign(size_t(Mark::firstMarker + entry * m), 0);
    storeU16(chunk.data.data() + Mark::count, uint16_t(m), true);
    for (int64_t i = 0; i < m; ++i) {
        const int64_t r = Mark::firstMarker + entry * i;
        // IDs start at 1 because AIFF marker IDs must be positive. After three markers
        // newMarkerIDs gives a loop 4 and 5.
        storeU16(chunk.data.data() + r + Mark::id, uint16_t(i + 1), true);
        chunk.fields.push_back({r + Mark::position, i, Kind::frame(), true});
    }
    return chunk;
}

} // namespace zorv::AudioFileCodec
