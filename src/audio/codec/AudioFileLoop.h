#pragma once

#include <cstdint>

namespace zorv {

// A file's loop as two indices into the position table (not frames): it plays
// from positions[start] up to, not including, positions[end].
struct AudioFileLoop {
    int64_t start = 0;
    int64_t end = 0;

    bool operator==(const AudioFileLoop&) const = default;
};

} // namespace zorv
