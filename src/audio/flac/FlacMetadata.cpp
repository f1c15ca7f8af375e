// The FLAC metadata walk and splice.
#include "audio/flac/FlacStream.h"

#include <algorithm>
#include <string_view>

namespace zorv::AudioFileCodec {

namespace {

constexpr int64_t walkLimit = 16 * 1024 * 1024;
constexpr int64_t maxBlockLength = 0xFFFFFF;
constexpr uint8_t paddingType = 1;
constexpr uint8_t vorbisCommentType = 4;

} // namespace

std::optional<FlacBlocks> flacBlocks(std::span<const uint8_t> data)
{
    const int64_t size = std::min<int64_t>(int64_t(data.size()), walkLimit);
    if (size < 8 || std::string_view(reinterpret_cast<const char*>(data.data()), 4) != "fLaC")
        return std::nullopt;
    FlacBlocks out;
    int64_t at = 4;
    while (true) {
        if (size - at < 4)
            return std::nullopt;
        const uint8_t header = data[size_t(at)];
        const int64_t length = int64_t(data[size_t(at + 1)]) << 16 | int64_t(data[size_t(at + 2)]) << 8
            | int64_t(data[size_t(at + 3)]);
        at += 4;
        if (length > size - at)
            return std::nullopt;
        ByteString block;
        block.reserve(size_t(length + 1));
        block.push_back(header & 0x7F);
        block.insert(block.end(), data.begin() + at, data.begin() + at + length);
        out.blocks.push_back(std::move(block));
        at += length;
        if (header & 0x80) {
            out.audioStart = at;
            return out;
        }
    }
}

std::optional<ByteString> splicedFLAC(std::span<const uint8_t> stream, const std::vector<ByteString>& metadata)
{
    const auto walked = flacBlocks(stream);
    if (!walked)
        return std::nullopt;
    const auto typeOf = [](const ByteString& block) { return block.empty() ? uint8_t(0xFF) : uint8_t(block[0] & 0x7F); };
    const bool replacesComment = std::any_of(metadata.begin(), metadata.end(),
        [&](const ByteString& b) { return typeOf(b) == vorbisCommentType; });
    std::vector<const ByteString*> blocks;
    for (const ByteString& block : walked->blocks) {
        const uint8_t type = typeOf(block);
        if (!block.empty() && type != paddingType && !(replacesComment && type == vorbisCommentType))
            blocks.push_back(&block);
    }
    for (const ByteString& block : metadata) {
        if (!block.empty()) // a block without its type byte cannot be written
            blocks.push_back(&block);
    }

    ByteString out;
    appendBytes(out, "fLaC");
    for (size_t i = 0; i < blocks.size(); ++i) {
        const ByteString& block = *blocks[i];
        const int64_t length = int64_t(block.size()) - 1;
        if (length > maxBlockLength)
            return std::nullopt;
        out.push_back(uint8_t((block[0] & 0x7F) | (i + 1 == blocks.size() ? 0x80 : 0)));
        out.push_back(uint8_t(length >> 16));
        out.push_back(uint8_t(length >> 8));
        out.push_back(uint8_t(length));
        out.insert(out.end(), block.begin() + 1, block.end());
    }
    out.insert(out.end(), stream.begin() + walked->audioStart, stream.end());
    return out;
}

} // namespace zorv::AudioFileCodec
