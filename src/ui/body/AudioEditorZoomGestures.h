#pragma once

#include <QPointF>

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

// The scroll-wheel and pinch handlers the time ruler and the wave area share,
// and the time ruler's own press, drag and release. `width` is the width of
// the view that reports the point; every zoom keeps the frame that was under
// the pointer under it. Gesture state lives in the model's unobserved
// rulerDrag and magnifyStartZoom.
namespace AudioEditorZoomGestures {

// Vertical scrolling zooms by 2^(dy / 240) around the pointer, then
// horizontal scrolling pans by dx points.
void wheelZoomPan(AudioEditorModel& model, double dx, double dy, QPointF at, double width);
// `scale` is the pinch's accumulated factor: the zoom becomes the zoom at the
// pinch's first event times it.
void magnifyZoom(AudioEditorModel& model, double scale, QPointF at, double width);
void magnifyEnded(AudioEditorModel& model);

// The time ruler: a press records the frame under the pointer and the zoom;
// once the pointer is 3 points away, each 64 points down double the zoom of
// the press (up halve it) with the pressed frame kept under the pointer; a
// release that never moved that far switches the time unit.
void rulerPress(AudioEditorModel& model, QPointF at, double width);
void rulerDrag(AudioEditorModel& model, QPointF at, double width);
void rulerRelease(AudioEditorModel& model);
void rulerCancel(AudioEditorModel& model);

} // namespace AudioEditorZoomGestures

} // namespace zorv::ui
