#pragma once

#include <cstdint>

namespace zorv::AudioEditorSpectral {

// How the analysis and the render cut their work (columns, frames) into
// consecutive pieces, one per worker: at least `minimumPerWorker` items each,
// at most one worker per core (or per `maxWorkers` when positive).
struct WorkSplit {
    int64_t parts = 1;
    int64_t chunk = 0; // items per worker; the last may have fewer, or none

    WorkSplit(int64_t count, int64_t minimumPerWorker, int maxWorkers);

    int64_t begin(int64_t part) const { return part * chunk; }
    // One past the last item of the part, within count.
    int64_t end(int64_t part, int64_t count) const;
};

} // namespace zorv::AudioEditorSpectral
