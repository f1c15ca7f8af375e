/*
 * Recognises a file name extension by folding its ASCII capitals and looking for an exact match in
 * a fixed list.
 */
#include "audio/file/ReadableAudioExtensions.h"

#include <algorithm>
#include <array>
#include <string>

namespace zorv::ReadableAudioExtensions {

std::string lowercased(std::string_view extension)
{
    std::string lower(extension);
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

bool contains(std::string_view extension)
{
    // Entries must be lower case, since only the argument is folded: "WAV" matches, ".wav" does
    // not.
    static constexpr std::array<std::string_view, 9> known{
        "wav", "wave", "bwf", "aif", "aiff", "aifc", "caf", "flac", "mp3"};
    return std::find(known.begin(), known.end(), lowercased(extension)) != known.end();
}

} // namespace zorv::ReadableAudioExtensions
