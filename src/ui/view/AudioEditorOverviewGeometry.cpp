/*
 * Converts between frames of the whole file and points along the strip, and turns pointer input
 * into a new zoom or window centre. The geometry is a plain value made from a model and a size,
 * and its horizontal shapes go through one mapping. The gestures build such a value anew for each
 * conversion, so they follow a changed width or buffer. Between events they keep the grab offset,
 * which press sets and drag subtracts.
 */
#include "ui/view/AudioEditorOverviewGeometry.h"

#include "editor/AudioEditorModel.h"

#include <algorithm>
#include <cmath>

namespace zorv::ui {

AudioEditorOverviewGeometry AudioEditorOverviewGeometry::of(const AudioEditorModel& model, QSizeF size)
{
    // An empty buffer counts as one frame, so the mapping never spans zero frames.
    const double frames = static_cast<double>(std::max<int64_t>(1, model.frameCount()));
    return {frames, size.width(), size.height()};
}

QRectF AudioEditorOverviewGeometry::selectionBand(FrameRange selection) const
{
    const double x0 = mapping().x(static_cast<double>(selection.lower));
    const double x1 = mapping().x(static_cast<double>(selection.upper));
    return QRectF(x0, 0, std::max(1.0, x1 - x0), height);
}

double AudioEditorOverviewGeometry::cursorX(double cursorFrame) const
{
    return std::min(width - 1, roundHalfAway(mapping().x(cursorFrame)));
}

double AudioEditorOverviewGeometry::playheadX(double frame) const
{
    // Floored after the limit, so a fractional width still gives a whole point: a width of 100.5
    // yields 99 at the far end, where cursorX yields 99.5.
    return floorPoint(std::min(width - 1, mapping().x(frame)));
}

double AudioEditorOverviewGeometry::centreLineY() const
{
    return roundHalfAway(height / 2);
}

AudioEditorOverviewGeometry::Window AudioEditorOverviewGeometry::window(double start, double length) const
{
    const double xs = mapping().x(start);
    const double xe = mapping().x(start + length);
    // The shades end at the true edges, while the frame is kept at least 3 points wide and inside
    // the right end. On a 500-point strip, a window from 499 to 500 gets a frame from 497 to 500.
    return {QRectF(0, 0, std::max(0.0, xs), height), QRectF(xe, 0, std::max(0.0, width - xe), height),
            QRectF(std::min(width - 3, xs), 0, std::max(3.0, xe - xs), height)};
}

double AudioEditorOverviewGestures::frameAt(double x, double width) const
{
    return AudioEditorOverviewGeometry::of(model_, QSizeF(width, 0)).mapping().frame(x);
}

void AudioEditorOverviewGestures::centreOn(double frame)
{
    model_.centerFrame.set(frame);
    // clampCenter takes no argument, so the wanted centre has to be stored first.
    model_.clampCenter();
}

void AudioEditorOverviewGestures::press(double x, double width)
{
    const double frame = frameAt(x, width);
    const AudioEditorModel::Viewport view = model_.viewport();
    if (model_.zoom.get() > zoomedInAbove && view.start <= frame && frame <= view.start + view.length) {
        // For a window of frames 1000 to 3000, a press at 2500 stores 500; dragging to 2600 then
        // centres on 2100. A press elsewhere clears the offset and centres on the pressed frame at
        // once.
        grabOffset_ = frame - (view.start + view.length / 2);
        return;
    }
    grabOffset_ = 0;
    centreOn(frame);
}

void AudioEditorOverviewGestures::drag(double x, double width)
{
    centreOn(frameAt(x, width) - grabOffset_);
}

void AudioEditorOverviewGestures::scroll(double dx, double dy, double x, double width)
{
    if (dy != 0)
        model_.setZoom(model_.zoom.get() * std::exp2(dy / 240.0), frameAt(x, width));
    if (dx != 0) {
        // Read after the zoom, which may have moved the window.
        const AudioEditorModel::Viewport view = model_.viewport();
        // The mapping starts at frame 0, so frameAt(dx) is also a distance. With 100000 frames on
        // 500 points, a dx of 5 moves the window 1000 frames earlier.
        centreOn(view.start + view.length / 2 - frameAt(dx, width));
    }
}

void AudioEditorOverviewGestures::doubleClick()
{
    model_.zoomToFit();
}

} // namespace zorv::ui
