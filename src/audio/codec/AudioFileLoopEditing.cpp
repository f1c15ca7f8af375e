// editorPositions, markerChunk and the payload number readers; the loop's
// removal and addition live in AudioFileLoopRemoval.cpp and
// AudioFileLoopAddition.cpp.
#include "audio/codec/AudioFileLoopEditing.h"

#include "audio/codec/ByteOrder.h"

#include <algorithm>

namespace zorv::AudioFileCodec {

uint32_t readU32(const ByteString& data, int64_t offset, bool bigEndian)
{
    return loadU32(data.data() + offset, bigEndian);
}

uint16_t readU16(const ByteString& data, int64_t offset, bool bigEndian)
{
    return loadU16(data.data() + offset, bigEndian);
}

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

AudioFileChunk markerChunk(int64_t count, bool wav)
{
    using Kind = AudioFilePositionField::Kind;
    AudioFileChunk chunk;
    count = std::max<int64_t>(0, count);
    if (wav) {
        chunk.id = "cue ";
        appendU32(chunk.data, uint32_t(std::min<int64_t>(count, 0xFFFFFFFF)), false);
        for (int64_t i = 0; i < count; ++i) {
            const int64_t r = int64_t(chunk.data.size());
            appendU32(chunk.data, uint32_t(i + 1), false);
            appendU32(chunk.data, 0, false);
            appendBytes(chunk.data, "data");
            for (int k = 0; k < 3; ++k)
                appendU32(chunk.data, 0, false);
            chunk.fields.push_back({r + 4, i, Kind::frame(), false});
            chunk.fields.push_back({r + 20, i, Kind::frame(), false});
        }
        return chunk;
    }
    chunk.id = "MARK";
    const int64_t m = std::min<int64_t>(count, 65535);
    appendU16(chunk.data, uint16_t(m), true);
    for (int64_t i = 0; i < m; ++i) {
        const int64_t r = int64_t(chunk.data.size());
        appendU16(chunk.data, uint16_t(i + 1), true);
        appendU32(chunk.data, 0, true);
        appendU16(chunk.data, 0, true); // empty name and its pad byte
        chunk.fields.push_back({r + 2, i, Kind::frame(), true});
    }
    return chunk;
}

} // namespace zorv::AudioFileCodec
