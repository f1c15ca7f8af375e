// The FLAC metadata walk and splice.
#include "audio/flac/FlacStream.h"

#include "audio/flac/FlacBlockType.h"
#include "audio/flac/FlacFrames.h"
#include "audio/flac/StreamTags.h"
#include "platform/text/NumberFormat.h"

#include <algorithm>
#include <cstring>

namespace zorv::AudioFileCodec {

namespace {

constexpr int64_t maxBlockLength = 0xFFFFFF;
// How far back from the end of the audio its last frame is looked for when
// the stream has no STREAMINFO to tell.
constexpr size_t largestFrameLookBack = size_t(1) << 24;

std::optional<FlacBlockType> typeOf(const ByteString& block)
{
    if (block.empty())
        return std::nullopt;
    return FlacBlockType(block[0] & 0x7F);
}

// Appends the bytes in one copy (a ByteString's own insert constructs them
// one by one, which a build without optimisation feels in blocks of MBs).
void append(ByteString& out, std::span<const uint8_t> bytes)
{
    const size_t at = out.size();
    out.resize(at + bytes.size());
    if (!bytes.empty())
        std::memcpy(out.data() + at, bytes.data(), bytes.size());
}

// The payload of the walked stream's STREAMINFO (its first); empty when it
// has none, or one too short to say anything.
std::span<const uint8_t> streamInfoPayload(const std::vector<ByteString>& blocks)
{
    constexpr size_t length = 34;
    for (const ByteString& block : blocks) {
        if (typeOf(block) == FlacBlockType::streamInfo)
            return block.size() > length ? std::span(block).subspan(1, length) : std::span<const uint8_t>();
    }
    return {};
}

// Big-endian bits [first, first + count) of the bytes.
int64_t bitsAt(std::span<const uint8_t> bytes, size_t first, size_t count)
{
    int64_t value = 0;
    for (size_t bit = first; bit < first + count; ++bit)
        value = value << 1 | (bytes[bit / 8] >> (7 - bit % 8) & 1);
    return value;
}

// STREAMINFO's fields: the smallest and largest block (16 bits each), the
// smallest and largest frame (24 bits each), the rate (20 bits), the
// channels and the depth less one (3 and 5 bits), the frame count (36 bits).
FlacStreamInfo streamInfoOf(const std::vector<ByteString>& blocks)
{
    const std::span<const uint8_t> payload = streamInfoPayload(blocks);
    if (payload.empty())
        return {};
    FlacStreamInfo info;
    info.largestBlock = bitsAt(payload, 16, 16);
    info.largestFrame = bitsAt(payload, 56, 24);
    info.sampleRate = bitsAt(payload, 80, 20);
    info.channels = bitsAt(payload, 100, 3) + 1;
    info.bits = bitsAt(payload, 103, 5) + 1;
    info.frames = bitsAt(payload, 108, 36);
    return info;
}

// The largest frame STREAMINFO declares; when it declares none (as streaming
// encoders leave it), the largest its shape gives a frame whose subframes
// are no larger than verbatim ones, which is what encoders write: its
// largest block of samples of its depth plus a bit (the side channel's),
// and the headers. A frame larger still is not found from the end, and is
// found by decoding instead.
size_t largestFrame(const FlacStreamInfo& info)
{
    if (info.channels == 0)
        return largestFrameLookBack;
    if (info.largestFrame > 0)
        return size_t(info.largestFrame);
    const size_t block = size_t(std::max<int64_t>(1, info.largestBlock));
    const size_t channels = size_t(info.channels), bits = size_t(info.bits);
    constexpr size_t frameHeaderAndCrc = 16 + 2, subframeHeader = 6; // wasted bits in unary included
    return (block * channels * (bits + 1) + 7) / 8 + frameHeaderAndCrc + channels * subframeHeader;
}

// Where the audio from `from` ends: before the tags at the end of the data
// when the audio before them ends with a whole frame; at the data's end when
// all of it does (tags found there are the last bytes of audio that happen
// to look like one: "TAG" is all an ID3v1 tag shows). When neither does,
// at the data's end, not known to end a frame.
void placeAudioEnd(FlacBlocks& walked, std::span<const uint8_t> data, size_t from)
{
    const size_t lookBack = largestFrame(walked.streamInfo);
    const size_t tags = detail::trailingTagsStart(data, from);
    const auto endsAFrame = [&](size_t end) {
        return end == from || detail::endsWithFrame(data.subspan(from, end - from), lookBack);
    };
    walked.audioEnd = int64_t(data.size());
    if (tags < data.size() && endsAFrame(tags))
        walked.audioEnd = int64_t(tags);
    else
        walked.endsAFrame = endsAFrame(data.size());
}

} // namespace

std::optional<FlacBlocks> flacBlocks(std::span<const uint8_t> data, std::string* why)
{
    const auto failure = [why](const char* reason) -> std::optional<FlacBlocks> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const std::optional<size_t> tags = detail::leadingID3Length(data);
    if (!tags)
        return failure("the ID3v2 tag in front of the FLAC stream is damaged or runs past the end of the file");
    const int64_t size = int64_t(data.size());
    int64_t at = int64_t(*tags);
    if (size - at < 4 || std::memcmp(data.data() + at, "fLaC", 4) != 0)
        return failure("the FLAC stream marker is missing");
    FlacBlocks out;
    out.streamStart = at;
    at += 4;
    while (true) {
        if (size - at < 4)
            return failure("a FLAC metadata block runs past the end of the file");
        const uint8_t header = data[size_t(at)];
        const int64_t length = int64_t(data[size_t(at + 1)]) << 16 | int64_t(data[size_t(at + 2)]) << 8
            | int64_t(data[size_t(at + 3)]);
        at += 4;
        if (length > size - at)
            return failure("a FLAC metadata block runs past the end of the file");
        ByteString block{uint8_t(header & 0x7F)};
        append(block, data.subspan(size_t(at), size_t(length)));
        out.blocks.push_back(std::move(block));
        at += length;
        if (header & 0x80) {
            out.audioStart = at;
            out.streamInfo = streamInfoOf(out.blocks);
            placeAudioEnd(out, data, size_t(at));
            return out;
        }
    }
}

int64_t endFramesAt(FlacBlocks& walked, std::span<const uint8_t> data, int64_t framesEnd)
{
    walked.audioEnd = framesEnd;
    walked.endsAFrame = true;
    return int64_t(detail::trailingTagsStart(data, size_t(framesEnd))) - framesEnd;
}

std::vector<ByteString> carriedFLACBlocks(FlacBlocks walked)
{
    std::vector<ByteString> carried;
    bool streamInfoSeen = false;
    for (ByteString& block : walked.blocks) {
        const std::optional<FlacBlockType> type = typeOf(block);
        if (type == FlacBlockType::streamInfo && !streamInfoSeen)
            streamInfoSeen = true;
        else if (type != FlacBlockType::padding && type != FlacBlockType::seekTable)
            carried.push_back(std::move(block));
    }
    return carried;
}

bool isFLACVorbisComment(const ByteString& block)
{
    return typeOf(block) == FlacBlockType::vorbisComment;
}

std::optional<std::string> unplaceableFLACBlock(const ByteString& block)
{
    const std::optional<FlacBlockType> type = typeOf(block);
    if (!type)
        return "a metadata block without its type";
    const std::string name = flacBlockName(uint8_t(*type));
    switch (*type) {
    case FlacBlockType::streamInfo:
        return "a second STREAMINFO block, where a FLAC stream holds one";
    case FlacBlockType::seekTable:
        return name + ", which would point into the audio as it was";
    case FlacBlockType::forbidden:
        return name + ", which FLAC forbids";
    default:
        break;
    }
    if (int64_t(block.size()) - 1 > maxBlockLength)
        return name + " of " + platform::groupedDigits(int64_t(block.size()) - 1) + " bytes, more than the "
            + platform::groupedDigits(maxBlockLength) + " a FLAC block holds";
    return std::nullopt;
}

std::optional<ByteString> splicedFLAC(std::span<const uint8_t> stream, const std::vector<ByteString>& metadata,
    std::span<const uint8_t> leadingTags, std::span<const uint8_t> trailingTags)
{
    const auto walked = flacBlocks(stream);
    if (!walked)
        return std::nullopt;
    const bool replacesComment = std::any_of(metadata.begin(), metadata.end(),
        isFLACVorbisComment);
    std::vector<const ByteString*> blocks;
    for (const ByteString& block : walked->blocks) {
        if (typeOf(block) != FlacBlockType::padding && !(replacesComment && isFLACVorbisComment(block)))
            blocks.push_back(&block);
    }
    for (const ByteString& block : metadata) {
        if (unplaceableFLACBlock(block))
            return std::nullopt;
        blocks.push_back(&block);
    }

    ByteString out;
    append(out, leadingTags);
    appendBytes(out, "fLaC");
    for (size_t i = 0; i < blocks.size(); ++i) {
        const ByteString& block = *blocks[i];
        const int64_t length = int64_t(block.size()) - 1;
        if (length < 0 || length > maxBlockLength)
            return std::nullopt;
        out.push_back(uint8_t((block[0] & 0x7F) | (i + 1 == blocks.size() ? 0x80 : 0)));
        out.push_back(uint8_t(length >> 16));
        out.push_back(uint8_t(length >> 8));
        out.push_back(uint8_t(length));
        append(out, std::span(block).subspan(1));
    }
    // The whole rest of the stream: a freshly written one has no tags after
    // its audio, and no guess at where they might begin may cut it short.
    append(out, stream.subspan(size_t(walked->audioStart)));
    append(out, trailingTags);
    return out;
}

} // namespace zorv::AudioFileCodec
