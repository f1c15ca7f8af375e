/*
 * Maps between points on screen and frames of audio, and moves the visible window by zooming,
 * panning and revealing. The window itself is not stored: viewport() derives it from zoom and
 * centerFrame and applies the limits on each read. Methods that move the window write those two
 * values and then call clampCenter, except zoomToFit, which sets the exact middle. Zoom has to be
 * written before the centre, since the centre's limits depend on the window's length.
 */
#include "editor/AudioEditorModel.h"

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

// The view's frame count: an empty buffer behaves as a one-frame file.
double viewFrames(const AudioEditorBuffer& audio)
{
    return static_cast<double>(std::max<int64_t>(audio.frameCount(), 1));
}

} // namespace

// Stops at 16 frames in view: 48000 frames allow a zoom of 3000. Files of 16 frames or fewer stay
// at 1.
double AudioEditorModel::zoomLimit() const
{
    return std::max(1.0, viewFrames(buffer.get()) * 0.0625);
}

AudioEditorModel::Viewport AudioEditorModel::viewport() const
{
    const double frames = viewFrames(buffer.get());
    // Limited again on reading, because a stored zoom can exceed the limit once the buffer has
    // become shorter.
    const double effectiveZoom = std::min(std::max(1.0, zoom.get()), zoomLimit());
    const double length = std::max(1.0, frames / effectiveZoom);
    // With 1000 frames, zoom 4 and centre 900, the length is 250 and the start would be 775; it is
    // held at 750 so the view ends with the file.
    const double start = std::clamp(centerFrame.get() - length / 2, 0.0, std::max(frames - length, 0.0));
    return {start, length};
}

// Holds the stored centre to what viewport() can show. Otherwise panning past the end would build
// up an offset that has to be panned back before the view moves again.
void AudioEditorModel::clampCenter()
{
    const double frames = viewFrames(buffer.get());
    const double half = viewport().length / 2;
    centerFrame.set(std::min(std::max(frames - half, half), std::max(centerFrame.get(), half)));
}

int64_t AudioEditorModel::frameIndex(double x, double width) const
{
    const Viewport view = viewport();
    const double position = view.frame(x, width);
    // Rounds to the nearest frame boundary, so the result may equal frameCount(), one past the
    // last frame.
    return std::clamp<int64_t>(std::llround(position), 0, frameCount());
}

void AudioEditorModel::setZoom(double newZoom, double anchorFrame)
{
    const Viewport before = viewport();
    // The anchor keeps its relative place in the view. In a 1000-frame file seen whole, anchor 250
    // lies at 0.25; zoom 2 gives length 500 and centre 375, so the view starts at 125 and the
    // anchor is again at 0.25. An anchor outside the view counts as being at its nearer edge.
    const double fraction = std::clamp((anchorFrame - before.start) / before.length, 0.0, 1.0);
    zoom.set(std::min(zoomLimit(), std::max(1.0, newZoom)));
    const double length = std::max(1.0, viewFrames(buffer.get()) / zoom.get());
    centerFrame.set(anchorFrame - fraction * length + length / 2);
    clampCenter();
}

// Here the caller says where keepFrame should land, at x, wherever it is in the present view.
// clampCenter can still shift it near the file's ends.
void AudioEditorModel::setZoom(double newZoom, double keepFrame, double x, double width)
{
    zoom.set(std::min(zoomLimit(), std::max(1.0, newZoom)));
    const double length = std::max(1.0, viewFrames(buffer.get()) / zoom.get());
    centerFrame.set(keepFrame - x / std::max(1.0, width) * length + length / 2);
    clampCenter();
}

// Prefers the pointer, then the cursor if it is in view, then the middle of the view, so zooming
// does not jump to a cursor that is off screen.
double AudioEditorModel::zoomAnchor() const
{
    const Viewport view = viewport();
    if (waveHover)
        return view.frame(waveHover->x, waveHover->width);
    const auto cursor = static_cast<double>(cursorFrame.get());
    if (view.start <= cursor && cursor <= view.start + view.length)
        return cursor;
    return view.start + view.length * 0.5;
}

void AudioEditorModel::zoomIn()
{
    setZoom(zoom.get() * 2, zoomAnchor());
}

void AudioEditorModel::zoomOut()
{
    setZoom(zoom.get() * 0.5, zoomAnchor());
}

bool AudioEditorModel::canZoomIn() const
{
    return !buffer.get().isEmpty() && zoom.get() < zoomLimit();
}

bool AudioEditorModel::canZoomOut() const
{
    return zoom.get() > 1;
}

void AudioEditorModel::zoomToFit()
{
    zoom.set(1.0);
    centerFrame.set(viewFrames(buffer.get()) * 0.5);
}

void AudioEditorModel::zoomToSelection()
{
    const auto range = selection.get();
    if (!range)
        return;
    // The selection fills 1 / 1.04 of the view.
    const double wanted = viewFrames(buffer.get()) / (static_cast<double>(range->count()) * 1.04);
    // A selection of nearly the whole file asks for a zoom below 1 and gets 1; a very short one
    // stops at zoomLimit().
    zoom.set(std::min(zoomLimit(), std::max(1.0, wanted)));
    centerFrame.set(static_cast<double>(range->lower + range->upper) * 0.5);
    clampCenter();
}

void AudioEditorModel::pan(double points, double width)
{
    // Positive points move the view towards the file's start: 100 points in a view 1000 wide
    // showing 5000 frames lower the centre by 500.
    const double frames = points / std::max(1.0, width) * viewport().length;
    centerFrame.update([frames](double& center) { center -= frames; });
    clampCenter();
}

void AudioEditorModel::verticalZoomIn()
{
    verticalZoomDb.set(std::min<int64_t>(maxVerticalZoomDb, verticalZoomDb.get() + 3));
}

void AudioEditorModel::verticalZoomOut()
{
    verticalZoomDb.set(std::max<int64_t>(minVerticalZoomDb, verticalZoomDb.get() - 3));
}

bool AudioEditorModel::canVerticalZoomIn() const
{
    return hasAudio() && verticalZoomDb.get() < maxVerticalZoomDb;
}

bool AudioEditorModel::canVerticalZoomOut() const
{
    return hasAudio() && verticalZoomDb.get() > minVerticalZoomDb;
}

bool AudioEditorModel::canResetVerticalZoom() const
{
    return verticalZoomDb.get() != 0;
}

void AudioEditorModel::toggleTimeUnit()
{
    timeUnit.update([](AudioEditorTimeUnit& unit) {
        unit = unit == AudioEditorTimeUnit::seconds ? AudioEditorTimeUnit::samples : AudioEditorTimeUnit::seconds;
    });
}

void AudioEditorModel::reveal(double frame)
{
    // Runs on every playback tick: it writes only when the frame has left the view.
    if (zoom.get() <= 1)
        return;
    const Viewport view = viewport();
    if (view.start <= frame && frame < view.start + view.length)
        return;
    // Either way out, the view starts 2 % of its length before the frame.
    centerFrame.set(frame - 0.02 * view.length + 0.5 * view.length);
    clampCenter();
}

std::optional<FrameRange> AudioEditorModel::selectionAt(double x, double width) const
{
    const auto range = selection.get();
    if (!range)
        return std::nullopt;
    const Viewport view = viewport();
    // Truncated rather than rounded as in frameIndex: the question is which frame the pointer is
    // in, not which boundary is nearest.
    const auto frame = static_cast<int64_t>(view.frame(x, width));
    return range->contains(frame) ? range : std::nullopt;
}

std::vector<int64_t> AudioEditorModel::shownMarkerFrames() const
{
    std::vector<int64_t> frames = markerFrames.get().inFileOrder();
    if (const auto loop = shownLoopPoints()) {
        // The loop's ends are appended after the markers, so the list as a whole need not be in
        // file order.
        frames.push_back(loop->lower);
        frames.push_back(loop->upper);
    }
    return frames;
}

// The loop is withheld while loop editing or the slicer is on, which also keeps its ends out of
// shownMarkerFrames.
std::optional<FrameRange> AudioEditorModel::shownLoopPoints() const
{
    const auto loop = loopPoints.get();
    if (loop && !editLoopEnabled.get() && !slicerEnabled.get())
        return loop;
    return std::nullopt;
}

} // namespace zorv
