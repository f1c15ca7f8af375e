// The AIFF/AIFC writer: the kept chunks of the file that was read, with "COMM"
// patched from the buffer and the audio in "SSND".

#include "audio/codec/AudioFileError.h"
#include "audio/codec/ByteOrder.h"
#include "audio/codec/NativeWriter.h"
#include "audio/codec/NativeWriterSupport.h"

namespace zorv::AudioFileCodec {

namespace {

// The stored "COMM" payload with the buffer's channel count and frame count;
// the sample size, the rate and an AIFC compression type stay as stored. Each
// field is patched only when it lies in the payload.
ByteString patchedComm(const ByteString& stored, const AudioEditorBuffer& buffer)
{
    ByteString p = stored;
    if (p.size() >= 2)
        storeU16(p.data(), uint16_t(buffer.channels), true);
    if (p.size() >= 6)
        storeU32(p.data() + 2, detail::frameField(buffer), true);
    return p;
}

} // namespace

ByteString writeAIFFData(const AudioFileContents& contents)
{
    if (!contents.format.encoding)
        throw AudioFileError::unsupported("no PCM encoding");
    const AudioSampleEncoding& encoding = *contents.format.encoding;
    const AudioEditorBuffer& buffer = contents.buffer;
    detail::requireWritable(buffer, encoding);

    std::vector<detail::ChunkPiece> pieces;
    bool hasAudio = false;
    for (const AudioFileChunk& chunk : contents.chunks) {
        if (isStaleChunkID(chunk.id))
            continue;
        if (chunk.id == "COMM")
            pieces.push_back({chunk.id, patchedComm(chunk.data, buffer)});
        else if (chunk.id == "SSND")
            detail::addAudioPiece(pieces, hasAudio, chunk.id);
        else
            pieces.push_back({chunk.id, patched(chunk, contents.positions)});
    }
    const bool aifc = contents.format.container == AudioContainer::aifc;
    // The sound data follow an offset and a block size, both 0.
    return detail::assembleFile("FORM", aifc ? "AIFC" : "AIFF", pieces, true, buffer, encoding, 8);
}

} // namespace zorv::AudioFileCodec
