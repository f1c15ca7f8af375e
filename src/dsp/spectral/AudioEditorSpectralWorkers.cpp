/*
 * Cuts a count of items into equal consecutive chunks, the last ones cut short at the count.
 */
#include "dsp/spectral/AudioEditorSpectralWorkers.h"

#include "platform/threads/Dispatch.h"

#include <algorithm>

namespace zorv::AudioEditorSpectral {

WorkSplit::WorkSplit(int64_t count, int64_t minimumPerWorker, int maxWorkers)
{
    int64_t cores = platform::activeProcessorCount();
    if (maxWorkers > 0)
        cores = std::min<int64_t>(cores, maxWorkers);
    parts = std::max<int64_t>(1, std::min(count / minimumPerWorker, cores));
    // Rounded up so no item is left over: 10 items in 4 parts give 3, 3, 3 and 1.
    chunk = count <= 0 ? 0 : (count + parts - 1) / parts;
}

int64_t WorkSplit::end(int64_t part, int64_t count) const
{
    return std::min((part + 1) * chunk, count);
}

} // namespace zorv::AudioEditorSpectral
