#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zorv::tool {

// `zorv-codec findloop [--zero-crossings] IN`: the loop finder's proposals for
// the whole of IN, best first, as one JSON array of {"start","end","match"}
// (frames, end exclusive; match 0 ... 1). An empty array when the sound is too
// short or too quiet.

// The usage line of `findloop`.
std::string findLoopUsage();

// Runs `findloop` on the words after it. Wrong words print the reason and the
// usage and return 2; a file that cannot be read throws AudioFileError.
int runFindLoop(std::span<const std::string_view> words);

} // namespace zorv::tool
