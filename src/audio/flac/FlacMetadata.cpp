// The FLAC metadata walk and splice.
#include "audio/flac/FlacStream.h"

#include "audio/flac/FlacChecksums.h"
#include "audio/flac/Id3Tags.h"

#include <algorithm>
#include <cstring>

namespace zorv::AudioFileCodec {

namespace {

constexpr int64_t maxBlockLength = 0xFFFFFF;
constexpr uint8_t streamInfoType = 0;
constexpr uint8_t paddingType = 1;
constexpr uint8_t seekTableType = 3;
constexpr uint8_t vorbisCommentType = 4;
constexpr uint8_t forbiddenType = 127;

uint8_t typeOf(const ByteString& block)
{
    return block.empty() ? uint8_t(0xFF) : uint8_t(block[0] & 0x7F);
}

std::string blockName(uint8_t type)
{
    switch (type) {
    case 2:
        return "the APPLICATION block";
    case 4:
        return "the VORBIS_COMMENT block";
    case 5:
        return "the CUESHEET block";
    case 6:
        return "a PICTURE block";
    default:
        return "a metadata block of type " + std::to_string(type);
    }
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

// "16,777,216"
std::string grouped(int64_t n)
{
    std::string digits = std::to_string(n);
    for (int64_t at = int64_t(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(size_t(at), ",");
    return digits;
}

// Whether the audio in data[from, end) ends with a whole FLAC frame: a sync
// code no further back than the largest frame STREAMINFO declares (16 MiB
// when it declares none), from which the frame's CRC-16 holds. Tags found
// at the end are taken as tags only then, never the last bytes of audio
// that happen to look like one ("TAG" is all an ID3v1 tag shows).
bool endsAFrame(std::span<const uint8_t> data, int64_t from, int64_t end, const ByteString& streamInfo)
{
    if (end == from)
        return true; // no audio at all
    if (end - from < 4)
        return false;
    int64_t largest = streamInfo.size() >= 11
        ? int64_t(streamInfo[8]) << 16 | int64_t(streamInfo[9]) << 8 | int64_t(streamInfo[10])
        : 0;
    if (largest == 0)
        largest = 1 << 24;
    const uint16_t stored = uint16_t(data[size_t(end - 2)] << 8 | data[size_t(end - 1)]);
    for (int64_t at = end - 4; at >= std::max(from, end - largest); --at) {
        if (data[size_t(at)] == 0xFF && (data[size_t(at + 1)] & 0xFE) == 0xF8
            && detail::crc16(data.subspan(size_t(at), size_t(end - 2 - at))) == stored)
            return true;
    }
    return false;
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
    if (size - at < 8 || std::memcmp(data.data() + at, "fLaC", 4) != 0)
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
            const int64_t tags = int64_t(detail::trailingID3Start(data, size_t(at)));
            out.audioEnd = tags < size && endsAFrame(data, at, tags, out.blocks.front()) ? tags : size;
            return out;
        }
    }
}

std::vector<ByteString> carriedFLACBlocks(FlacBlocks walked)
{
    std::vector<ByteString> carried;
    for (size_t i = 1; i < walked.blocks.size(); ++i) {
        const uint8_t type = typeOf(walked.blocks[i]);
        if (type != paddingType && type != seekTableType)
            carried.push_back(std::move(walked.blocks[i]));
    }
    return carried;
}

bool isFLACVorbisComment(const ByteString& block)
{
    return typeOf(block) == vorbisCommentType;
}

std::optional<std::string> unplaceableFLACBlock(const ByteString& block)
{
    const uint8_t type = typeOf(block);
    if (block.empty())
        return "a metadata block without its type";
    if (type == streamInfoType)
        return "a second STREAMINFO block, where a FLAC stream holds one";
    if (type == seekTableType)
        return "a SEEKTABLE block, which would point into the audio as it was";
    if (type == forbiddenType)
        return "a metadata block of type 127, which FLAC forbids";
    if (int64_t(block.size()) - 1 > maxBlockLength)
        return blockName(type) + " of " + grouped(int64_t(block.size()) - 1) + " bytes, more than the "
            + grouped(maxBlockLength) + " a FLAC block holds";
    return std::nullopt;
}

std::optional<ByteString> splicedFLAC(std::span<const uint8_t> stream, const std::vector<ByteString>& metadata,
    std::span<const uint8_t> leadingTags, std::span<const uint8_t> trailingTags)
{
    const auto walked = flacBlocks(stream);
    if (!walked)
        return std::nullopt;
    const bool replacesComment = std::any_of(metadata.begin(), metadata.end(),
        [&](const ByteString& b) { return typeOf(b) == vorbisCommentType; });
    std::vector<const ByteString*> blocks;
    for (const ByteString& block : walked->blocks) {
        const uint8_t type = typeOf(block);
        if (type != paddingType && !(replacesComment && type == vorbisCommentType))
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
