#include "dsp/slicer/AudioEditorSlicer.h"

#include <algorithm>

namespace zorv::AudioEditorSlicer {

std::vector<FrameRange> grid(int64_t frameCount, int64_t parts, int64_t offset, int64_t lengthPercent)
{
    const int64_t n = std::min(frameCount, parts);
    if (n < 1)
        return {};
    // The caller's range is 0 ... 100; a larger percentage would reach past
    // the next start and, for the last slice, past the end of the buffer.
    const int64_t percent = std::clamp<int64_t>(lengthPercent, 0, 100);
    std::vector<int64_t> starts(static_cast<std::size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        // i * frameCount can exceed 64 bits for huge counts; the offset is
        // added with saturation before the clamp.
        const auto even = static_cast<int64_t>(static_cast<__int128>(i) * frameCount / n);
        int64_t moved = 0;
        if (__builtin_add_overflow(even, offset, &moved))
            moved = offset > 0 ? frameCount : 0;
        starts[static_cast<std::size_t>(i)] = std::clamp<int64_t>(moved, 0, frameCount);
    }
    std::vector<FrameRange> slices;
    for (int64_t i = 0; i < n; ++i) {
        const int64_t start = starts[static_cast<std::size_t>(i)];
        const int64_t next = i + 1 < n ? starts[static_cast<std::size_t>(i + 1)] : frameCount;
        if (start >= next)
            continue;
        // Rounded half away from zero in whole numbers: exact for any count.
        const auto rounded = static_cast<int64_t>((static_cast<__int128>(next - start) * percent + 50) / 100);
        const int64_t length = std::max<int64_t>(1, rounded);
        slices.push_back({start, start + length});
    }
    return slices;
}

} // namespace zorv::AudioEditorSlicer
