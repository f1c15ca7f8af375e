#include "app/document/ReadableAudioExtensions.h"

#include <algorithm>
#include <array>
#include <string>

namespace zorv::ReadableAudioExtensions {

bool contains(std::string_view extension)
{
    static constexpr std::array<std::string_view, 9> known{
        "wav", "wave", "bwf", "aif", "aiff", "aifc", "caf", "flac", "mp3"};
    std::string lower(extension);
    // ASCII only: the locale's case rules (a Turkish dotless i) must not apply.
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return std::find(known.begin(), known.end(), lower) != known.end();
}

} // namespace zorv::ReadableAudioExtensions
