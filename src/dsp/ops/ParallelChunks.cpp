/*
 * Cuts an index range into pieces of one grain and runs them through the platform's concurrent
 * loop, or directly when one piece is enough.
 */
#include "dsp/ops/ParallelChunks.h"

#include "platform/threads/Dispatch.h"

#include <algorithm>

namespace zorv {

void forEachChunk(int64_t count, int64_t grain, const std::function<void(int64_t, int64_t)>& fn)
{
    if (count <= 0)
        return;
    grain = std::max<int64_t>(1, grain);
    if (count <= grain) {
        fn(0, count);
        return;
    }
    // Rounds up: a count of 10 with grain 4 gives 3 pieces, the last covering 8 to 10.
    const int64_t pieces = (count + grain - 1) / grain;
    platform::concurrentPerform(static_cast<std::size_t>(pieces), [&](std::size_t piece) {
        const int64_t begin = static_cast<int64_t>(piece) * grain;
        fn(begin, std::min(count, begin + grain));
    });
}

} // namespace zorv
