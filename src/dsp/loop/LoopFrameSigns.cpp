/*
 * Reduces each frame to one sign, that of its channel sum, and builds the crossing tests and two
 * searches on it. A crossing belongs to the later frame of its pair, so frame 0 is never one, and
 * the range checks run before either frame is read. One search widens around a frame, the other
 * walks one way.
 */
#include "dsp/loop/LoopFrameSigns.h"

#include "dsp/loop/AudioEditorLoopFinder.h"

#include <algorithm>

namespace zorv::AudioEditorLoopFinder {

namespace detail {

bool isNegativeFrame(const AudioEditorBuffer& buffer, int64_t frame)
{
    float sum = 0.0f;
    for (int64_t c = 0; c < buffer.channels; ++c)
        sum += buffer.sample(frame, c);
    return sum < 0.0f;
}

bool isSignChange(const AudioEditorBuffer& buffer, int64_t frame)
{
    return frame >= 1 && frame < buffer.frameCount() &&
           isNegativeFrame(buffer, frame - 1) != isNegativeFrame(buffer, frame);
}

bool isRisingCrossing(const AudioEditorBuffer& buffer, int64_t frame)
{
    return frame >= 1 && frame < buffer.frameCount() && isNegativeFrame(buffer, frame - 1) &&
           !isNegativeFrame(buffer, frame);
}

std::optional<int64_t> nearestRisingCrossing(const AudioEditorBuffer& buffer, int64_t frame, int64_t reach)
{
    // With frame 100 and reach 2 the order is 100, 99, 101, 98, 102; positions outside the buffer
    // fail the test.
    for (int64_t r = 0; r <= reach; ++r) {
        if (isRisingCrossing(buffer, frame - r))
            return frame - r;
        if (isRisingCrossing(buffer, frame + r))
            return frame + r;
    }
    return std::nullopt;
}

} // namespace detail

std::optional<int64_t> zeroCrossing(const AudioEditorBuffer& buffer, int64_t frame, int64_t direction, int64_t count)
{
    const int64_t frames = buffer.frameCount();
    if (direction == 0 || buffer.channels < 1 || frames < 2)
        return std::nullopt;
    const int64_t step = direction > 0 ? 1 : -1;
    // A count of 0 or less still asks for one crossing.
    int64_t needed = std::max<int64_t>(1, count);
    std::optional<int64_t> found;
    // A frame outside the buffer stops the walk at once, however far out
    // (clamped first, so the step cannot overflow).
    frame = std::clamp<int64_t>(frame, -1, frames + 1);
    for (int64_t f = frame + step; f >= 1 && f <= frames - 1; f += step) {
        if (detail::isSignChange(buffer, f)) {
            found = f;
            if (--needed == 0)
                break;
        }
    }
    return found;
}

} // namespace zorv::AudioEditorLoopFinder
