#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zorv::tool {

// `zorv-codec slice MODE PARAMS... IN`: the slicer's slices of the whole of
// IN as one JSON array of {"start","end"} (frames, end exclusive):
//
//   slice transients SENSITIVITY PRE-ROLL-MS TAIL-DB LENGTH-PERCENT IN
//       SENSITIVITY 0 ... 100, PRE-ROLL-MS 0 ... 1000, TAIL-DB -96 ... 0,
//       LENGTH-PERCENT 0 ... 100
//   slice stripSilence THRESHOLD-DB MIN-SILENCE-MS IN
//       THRESHOLD-DB -120 ... 0, MIN-SILENCE-MS 0 ... 60000
//   slice grid PARTS OFFSET-FRAMES LENGTH-PERCENT IN
//       PARTS 1 ... 1000000, OFFSET-FRAMES any whole number, LENGTH-PERCENT 0 ... 100

// The usage lines of `slice`.
std::string sliceUsage();

// Runs `slice` on the words after it. Wrong words print the reason and the
// usage and return 2; a file that cannot be read throws AudioFileError.
int runSlice(std::span<const std::string_view> words);

} // namespace zorv::tool
