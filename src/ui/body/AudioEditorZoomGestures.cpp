/*
 * Turns wheel, pinch and ruler drag input into zoom and pan calls on the model. Each zoom passes
 * setZoom a frame and the x where that frame should stay. Wheel and pinch look the frame up at
 * each event, while a ruler drag keeps the one recorded at the press. Pinch and ruler gestures
 * span several calls, so their end or cancel function must run to clear the state kept in the
 * model.
 */
#include "ui/body/AudioEditorZoomGestures.h"

#include "editor/AudioEditorModel.h"
#include "ui/kit/FrameMapping.h"

#include <cmath>

namespace zorv::ui::AudioEditorZoomGestures {

namespace {

// Points of vertical scrolling (wheel) or dragging (ruler) per doubling.
constexpr double wheelPointsPerDoubling = 240.0;
constexpr double dragPointsPerDoubling = 64.0;
// How far a ruler press may move and still be a click.
constexpr double clickSlop = 3.0;

double frameUnder(const AudioEditorModel& model, double x, double width)
{
    return FrameMapping::of(model, width).frame(x);
}

} // namespace

void wheelZoomPan(AudioEditorModel& model, double dx, double dy, QPointF at, double width)
{
    if (dy != 0) {
        // Looked up before the zoom changes, as the mapping from x to frame depends on it.
        const double keep = frameUnder(model, at.x(), width);
        model.setZoom(model.zoom.peek() * std::exp2(dy / wheelPointsPerDoubling), keep, at.x(), width);
    }
    if (dx != 0)
        model.pan(dx, width);
}

void magnifyZoom(AudioEditorModel& model, double scale, QPointF at, double width)
{
    // Only the first event stores the zoom. As scale is accumulated, a start zoom of 2 with scales
    // 1.5 and then 2 asks for 3 and then 4; multiplying the current zoom would give 6.
    if (!model.magnifyStartZoom)
        model.magnifyStartZoom = model.zoom.peek();
    const double keep = frameUnder(model, at.x(), width);
    model.setZoom(scale * *model.magnifyStartZoom, keep, at.x(), width);
}

void magnifyEnded(AudioEditorModel& model)
{
    model.magnifyStartZoom.reset();
}

void rulerPress(AudioEditorModel& model, QPointF at, double width)
{
    model.rulerDrag = AudioEditorModel::RulerDrag{frameUnder(model, at.x(), width), model.zoom.peek(),
                                                  {at.x(), at.y()}, false};
}

void rulerDrag(AudioEditorModel& model, QPointF at, double width)
{
    if (!model.rulerDrag)
        return;
    AudioEditorModel::RulerDrag& drag = *model.rulerDrag;
    if (!drag.moved) {
        if (std::hypot(at.x() - drag.start.x, at.y() - drag.start.y) < clickSlop)
            return;
        // Stays set for the rest of the press, so coming back within the slop neither stops the
        // zooming nor counts as a click.
        drag.moved = true;
    }
    const double dy = at.y() - drag.start.y;
    model.setZoom(drag.startZoom * std::exp2(dy / dragPointsPerDoubling), drag.anchorFrame, at.x(), width);
}

void rulerRelease(AudioEditorModel& model)
{
    // The flag is read before the reset discards it. A cancel skips this test and never switches
    // the unit.
    if (model.rulerDrag && !model.rulerDrag->moved)
        model.toggleTimeUnit();
    model.rulerDrag.reset();
}

void rulerCancel(AudioEditorModel& model)
{
    model.rulerDrag.reset();
}

} // namespace zorv::ui::AudioEditorZoomGestures
