#include "audio/buffer/AudioEditorLengthChange.h"

#include <algorithm>

namespace zorv {

namespace {

// The arithmetic runs in 128 bits so that no pair of 64-bit positions and
// counts can overflow before the clamp brings the result back into range.
using Wide = __int128;

Wide mapAcrossRange(int64_t frame, FrameRange range, Wide newLength)
{
    if (frame <= range.lower)
        return frame;
    if (frame >= range.upper)
        return Wide(frame) - (Wide(range.upper) - range.lower) + newLength;
    return range.lower;
}

// A position strictly inside `range` scaled into `to` frames from its start:
// (frame - lower) * to / (upper - lower), rounded half away from zero. The
// product stays within 128 bits as frame - lower < 2^64 and |to| <= 2^63.
Wide scaleIntoRange(int64_t frame, FrameRange range, int64_t to)
{
    const Wide length = Wide(range.upper) - range.lower;
    const Wide product = (Wide(frame) - range.lower) * to;
    Wide scaled = product / length;
    const Wide remainder = product % length;
    const Wide twice = 2 * (remainder < 0 ? -remainder : remainder);
    if (twice >= length)
        scaled += product < 0 ? -1 : 1;
    return Wide(range.lower) + scaled;
}

struct Mapper {
    int64_t frame;

    Wide operator()(const AudioEditorLengthChange::None&) const { return frame; }
    Wide operator()(const AudioEditorLengthChange::Removed& c) const { return mapAcrossRange(frame, c.range, 0); }
    Wide operator()(const AudioEditorLengthChange::Replaced& c) const
    {
        return mapAcrossRange(frame, c.range, c.withCount);
    }
    Wide operator()(const AudioEditorLengthChange::Stretched& c) const
    {
        if (frame <= c.range.lower || frame >= c.range.upper)
            return mapAcrossRange(frame, c.range, c.to);
        return scaleIntoRange(frame, c.range, c.to);
    }
    Wide operator()(const AudioEditorLengthChange::Inserted& c) const
    {
        return frame < c.at ? Wide(frame) : Wide(frame) + c.count;
    }
    Wide operator()(const AudioEditorLengthChange::Kept& c) const { return Wide(frame) - c.range.lower; }
};

} // namespace

int64_t AudioEditorLengthChange::map(int64_t frame, int64_t newFrameCount) const
{
    const Wide mapped = std::visit(Mapper{frame}, kind_);
    const int64_t upper = std::max<int64_t>(0, newFrameCount);
    return static_cast<int64_t>(std::clamp<Wide>(mapped, 0, upper));
}

} // namespace zorv
