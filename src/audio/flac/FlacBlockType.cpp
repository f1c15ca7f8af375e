/*
 * Turns the type number of a FLAC metadata block into words for a message, by searching a small
 * table and falling back to the number itself.
 */
#include "audio/flac/FlacBlockType.h"

#include <array>

namespace zorv::AudioFileCodec {

namespace {

struct BlockWords {
    FlacBlockType type;
    const char* name;
    const char* article; // "the" where a stream holds one at most
};

// A type without a row, such as forbidden, reads "a metadata block of type 127".
constexpr std::array<BlockWords, 7> blockWords{{
    {FlacBlockType::streamInfo, "STREAMINFO", "the"},
    {FlacBlockType::padding, "PADDING", "a"},
    {FlacBlockType::application, "APPLICATION", "an"},
    {FlacBlockType::seekTable, "SEEKTABLE", "the"},
    {FlacBlockType::vorbisComment, "VORBIS_COMMENT", "the"},
    {FlacBlockType::cueSheet, "CUESHEET", "the"},
    {FlacBlockType::picture, "PICTURE", "a"},
}};

} // namespace

std::string flacBlockName(uint8_t type)
{
    for (const BlockWords& words : blockWords) {
        // Compared as numbers, so a byte outside the enum simply matches no row.
        if (uint8_t(words.type) == type)
            return std::string(words.article) + " " + words.name + " block";
    }
    return "a metadata block of type " + std::to_string(type);
}

} // namespace zorv::AudioFileCodec
