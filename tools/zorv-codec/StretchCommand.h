#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zorv::tool {

// `zorv-codec stretch TIME SEMITONES CENTS MODE IN OUT`: the pitch/time
// dialog's step over the whole of IN, written to OUT in IN's container.
// TIME is the new length in percent (25 ... 400), SEMITONES -12 ... 12,
// CENTS -100 ... 100, MODE clean or s950 (whose cycle is found as the
// editor's automatic cycle finds it). Markers and the loop keep their times.

// The usage line of `stretch`.
std::string stretchUsage();

// Runs `stretch` on the words after it. Wrong words print the reason and the
// usage and return 2; a file that cannot be read or written throws
// AudioFileError or std::runtime_error, leaving OUT untouched.
int runStretch(std::span<const std::string_view> words);

} // namespace zorv::tool
