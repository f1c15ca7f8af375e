#include "CodecFuzzEntry.h"

#include "audio/codec/AudioFileCodec.h"
#include "audio/flac/FlacStream.h"
#include "audio/sndfile/PlatformAudioFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace zorv::fuzz {

namespace {

void require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "codec fuzz check failed: %s\n", what);
        std::abort();
    }
}

// readNative, with AudioFileError counted as a normal outcome (a damaged file).
// It must never throw `unsupported`: those files go to the platform reader.
std::optional<AudioFileContents> parse(std::span<const uint8_t> data)
{
    try {
        return AudioFileCodec::readNative(data);
    } catch (const AudioFileError& error) {
        require(error.kind() != AudioFileError::Kind::unsupported, "readNative threw `unsupported`");
        return std::nullopt;
    }
}

bool isAudioChunk(const AudioFileContents& c, const AudioFileChunk& chunk)
{
    return chunk.id == (c.format.container == AudioContainer::wav ? "data" : "SSND");
}

void checkInvariants(const AudioFileContents& c)
{
    const AudioEditorBuffer& b = c.buffer;
    require(b.channels >= 1 && b.channels <= 65535, "channel count out of range");
    require(b.sampleRate >= 1, "sample rate below 1");
    require(b.sampleCount() == b.frameCount() * b.channels, "partial frame in the buffer");
    require(c.format.encoding && AudioFileCodec::isCodable(*c.format.encoding), "no codable encoding");
    require(c.format.sampleRate > 0, "format rate not above 0");

    const int64_t positionCount = int64_t(c.positions.size());
    const auto validIndex = [&](int64_t i) { return i >= 0 && i < positionCount; };
    for (int64_t p : c.positions)
        require(p >= 0 && p <= b.frameCount(), "position outside 0 ... frames");
    for (const AudioFileChunk& chunk : c.chunks) {
        require(chunk.id.size() == 4, "chunk id is not four bytes");
        require(!isAudioChunk(c, chunk) || (chunk.data.empty() && chunk.fields.empty()), "audio placeholder with payload");
        for (const AudioFilePositionField& f : chunk.fields) {
            require(f.offset >= 0 && f.offset + 4 <= int64_t(chunk.data.size()), "field outside its payload");
            require(validIndex(f.index), "field index outside the table");
            require(f.kind.tag != AudioFilePositionField::Kind::Tag::length || validIndex(f.kind.from),
                "length field from-index outside the table");
        }
    }
    if (c.loop) {
        require(validIndex(c.loop->start) && validIndex(c.loop->end), "loop index outside the table");
        require(c.positions[size_t(c.loop->start)] < c.positions[size_t(c.loop->end)], "empty loop");
    }
}

// Reads every sample, so a decoder that left memory unwritten shows up under
// the sanitizers.
void touchSamples(const AudioEditorBuffer& buffer)
{
    uint32_t mix = 0;
    for (float s : buffer.samples()) {
        uint32_t bits;
        std::memcpy(&bits, &s, sizeof bits);
        mix ^= bits;
    }
    volatile uint32_t sink = mix;
    (void)sink;
}

std::optional<ByteString> write(const AudioFileContents& c)
{
    try {
        return c.format.container == AudioContainer::wav ? AudioFileCodec::writeWAVData(c)
                                                         : AudioFileCodec::writeAIFFData(c);
    } catch (const AudioFileError& error) {
        // A buffer the format fields cannot describe (a byte rate too wide).
        require(error.kind() == AudioFileError::Kind::unsupported, "writer failed other than `unsupported`");
        return std::nullopt;
    }
}

void checkSameAudio(const AudioFileContents& a, const AudioFileContents& b)
{
    require(a.format == b.format, "format changed by a round trip");
    require(a.buffer.channels == b.buffer.channels, "channels changed by a round trip");
    require(a.buffer.sampleRate == b.buffer.sampleRate, "sample rate changed by a round trip");
    require(a.buffer.frameCount() == b.buffer.frameCount(), "frame count changed by a round trip");
    const auto sa = a.buffer.samples();
    const auto sb = b.buffer.samples();
    require(sa.size() == sb.size() && (sa.empty() || std::memcmp(sa.data(), sb.data(), sa.size_bytes()) == 0),
        "samples changed by a round trip");
    require(a.positions == b.positions, "positions changed by a round trip");
    require(a.loop == b.loop, "loop changed by a round trip");
}

// The platform reader (libsndfile, and libFLAC for the FLAC streams it does
// not open) on the same bytes: an error or contents that hold together.
void readThroughPlatform(std::span<const uint8_t> data)
{
    AudioFileContents c;
    try {
        c = AudioFileCodec::readCoreAudio(data, "input.flac");
    } catch (const AudioFileError& error) {
        require(error.kind() == AudioFileError::Kind::unreadable, "the platform reader failed other than `unreadable`");
        return;
    }
    const AudioEditorBuffer& b = c.buffer;
    require(b.channels >= 1 && b.sampleRate >= 1, "platform contents without channels or rate");
    require(b.sampleCount() == b.frameCount() * b.channels, "partial frame in the platform buffer");
    require(c.format.container == AudioContainer::coreAudio && !c.format.encoding, "platform contents with a PCM encoding");
    for (const ByteString& block : c.flacMetadata)
        require(!block.empty() && block[0] < 0x80, "kept FLAC block without its type byte");
    touchSamples(b);
}

// The FLAC metadata walk, and the splice of the walked blocks back into the
// stream, which must walk again to the same blocks.
void walkFLACMetadata(std::span<const uint8_t> data)
{
    const std::optional<AudioFileCodec::FlacBlocks> walked = AudioFileCodec::flacBlocks(data);
    if (!walked)
        return;
    require(walked->streamStart >= 0 && walked->audioStart >= walked->streamStart + 4
            && walked->audioStart <= walked->audioEnd && walked->audioEnd <= int64_t(data.size()),
        "stream, audio start or audio end outside the data or out of order");
    for (const ByteString& block : walked->blocks)
        require(!block.empty() && block[0] < 0x80, "walked FLAC block without its type byte");
    const std::optional<ByteString> spliced = AudioFileCodec::splicedFLAC(data, walked->blocks);
    if (!spliced)
        return;
    require(AudioFileCodec::flacBlocks(*spliced).has_value(), "a spliced stream does not walk");
}

} // namespace

void runCodecOnce(std::span<const uint8_t> data)
{
    readThroughPlatform(data);
    walkFLACMetadata(data);

    const std::optional<AudioFileContents> first = parse(data);
    if (!first)
        return;
    checkInvariants(*first);
    touchSamples(first->buffer);

    const std::optional<ByteString> written = write(*first);
    if (!written)
        return;
    std::optional<AudioFileContents> second;
    try {
        second = AudioFileCodec::readNative(*written);
    } catch (const AudioFileError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        require(false, "the written file does not read back");
    }
    require(second.has_value(), "the written file is not recognised");
    checkInvariants(*second);
    checkSameAudio(*first, *second);

    // Writing is stable from the second round on. (Not always from the first:
    // a cue point read from its sample-offset slot and clamped to frame 0 is
    // written as 0, and a 0 there makes the next read take the position slot,
    // which the next write then patches too.)
    const std::optional<ByteString> rewritten = write(*second);
    require(rewritten.has_value(), "the read-back contents cannot be written");
    const std::optional<AudioFileContents> third = parse(*rewritten);
    require(third.has_value(), "the rewritten file does not read back");
    checkSameAudio(*second, *third);
    require(write(*third) == rewritten, "writing is not stable after two rounds");
}

} // namespace zorv::fuzz
