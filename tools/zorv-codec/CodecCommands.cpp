/*
 * Describes an audio file as a single JSON object and copies a file through the reader and writer
 * without an edit. The JSON is joined by hand from small helpers, one for each nested value, with
 * text passed through jsonString for quoting. Absent values are printed as null, so the object has
 * the same keys for every file.
 */
#include "CodecCommands.h"

#include "FileCommands.h"
#include "Json.h"
#include "audio/codec/AudioFileCodec.h"
#include "audio/file/ContentsReader.h"
#include "audio/file/ContentsWriter.h"

namespace zorv::tool {

namespace {

std::string containerName(AudioContainer container)
{
    switch (container) {
    case AudioContainer::wav:
        return "wav";
    case AudioContainer::aiff:
        return "aiff";
    case AudioContainer::aifc:
        return "aifc";
    case AudioContainer::coreAudio:
        return "coreAudio";
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::string encodingJson(const std::optional<AudioSampleEncoding>& e)
{
    if (!e)
        return "null";
    const auto flag = [](bool b) { return b ? "true" : "false"; };
    // Starting from a std::string makes the following + a concatenation; two literals cannot be
    // added.
    return std::string("{\"kind\":") + (e->kind == AudioSampleEncoding::Kind::float_ ? "\"float\"" : "\"int\"")
        + ",\"bytes\":" + std::to_string(e->bytes) + ",\"validBits\":" + std::to_string(e->validBits)
        + ",\"bigEndian\":" + flag(e->bigEndian) + ",\"unsigned8\":" + flag(e->unsigned8)
        + ",\"description\":" + jsonString(e->description()) + "}";
}

std::string chunksJson(const std::vector<AudioFileChunk>& chunks)
{
    std::string out = "[";
    for (size_t i = 0; i < chunks.size(); ++i) {
        // The size counts the payload bytes held in memory, so an audio chunk kept as an empty
        // placeholder shows 0.
        out += (i ? "," : "") + std::string("{\"id\":") + jsonString(chunks[i].id)
            + ",\"size\":" + std::to_string(chunks[i].data.size()) + "}";
    }
    return out + "]";
}

std::string positionsJson(const std::vector<int64_t>& positions)
{
    std::string out = "[";
    for (size_t i = 0; i < positions.size(); ++i)
        out += (i ? "," : "") + std::to_string(positions[i]);
    return out + "]";
}

std::string loopJson(const AudioFileContents& contents)
{
    if (!contents.loop)
        return "null";
    const auto& p = contents.positions;
    // The loop holds indices into the positions, not frames: with positions 0, 500, 900 and a loop
    // from 1 to 2, this prints [500,900]. Both indices must lie inside the table, as the lookup
    // does not check them.
    return "[" + std::to_string(p[size_t(contents.loop->start)]) + "," + std::to_string(p[size_t(contents.loop->end)]) + "]";
}

} // namespace

std::string infoJson(const std::filesystem::path& file)
{
    std::string reader;
    // This call also fills in the reader's name, so it has to finish before the object is built.
    const AudioFileContents c = readDocumentFile(file, reader);
    return "{\"reader\":" + jsonString(reader) + ",\"container\":" + jsonString(containerName(c.format.container))
        + ",\"encoding\":" + encodingJson(c.format.encoding)
        + ",\"formatSampleRate\":" + jsonNumber(c.format.sampleRate)
        + ",\"sampleRate\":" + std::to_string(c.buffer.sampleRate)
        + ",\"channels\":" + std::to_string(c.buffer.channels)
        + ",\"frames\":" + std::to_string(c.buffer.frameCount())
        + ",\"chunks\":" + chunksJson(c.chunks)
        + ",\"positions\":" + positionsJson(c.positions)
        + ",\"loop\":" + loopJson(c) + "}";
}

void roundTrip(const std::filesystem::path& in, const std::filesystem::path& out)
{
    // The read completes first; if it throws, the writer is never called.
    ContentsWriter::write(ContentsReader::read(in), out);
}

} // namespace zorv::tool
