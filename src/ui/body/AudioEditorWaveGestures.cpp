/*
 * Routes the wave area's pointer events to the model as either spectral painting or waveform
 * selection. The press settles which: the model takes it as a stroke or it goes on to the
 * waveform, and drag, up and cancel then follow the model's stroke. As the gesture lives in the
 * model, handlers rebuilt for a new size can carry on with it.
 */
#include "ui/body/AudioEditorWaveGestures.h"

#include "editor/AudioEditorModel.h"
#include "ui/body/AudioEditorWaveMenu.h"
#include "ui/body/AudioEditorZoomGestures.h"

#include <QMenu>

namespace zorv::ui {

namespace {

AudioEditorModel::Point point(QPointF p)
{
    return {p.x(), p.y()};
}

} // namespace

AudioEditorWaveGestures::AudioEditorWaveGestures(AudioEditorModel& model, double width, double height)
    : model_(model)
    , width_(width)
    , height_(height)
{
}

bool AudioEditorWaveGestures::painting() const
{
    // The callback may be empty, so it is tested before it is called.
    const bool alternate = model_.alternateKeyHeld && model_.alternateKeyHeld();
    return model_.spectralEnabled.peek() && !alternate;
}

void AudioEditorWaveGestures::down(QPointF p, bool shift)
{
    // The model decides whether the press paints (one place for the stroke's
    // start); otherwise it is a waveform press.
    if (model_.spectralPointerDown(point(p), width_, height_, false))
        return;
    model_.wavePointerDown(p.x(), p.y(), width_, shift);
}

void AudioEditorWaveGestures::drag(QPointF p)
{
    // Asks for the stroke, not the mode or the key, so letting go of Alt during a drag does not
    // change what the drag does.
    if (model_.spectralStroke)
        model_.spectralPaint(point(p), width_, height_);
    else
        model_.wavePointerDragged(p.x(), width_);
}

void AudioEditorWaveGestures::up()
{
    if (model_.spectralStroke)
        model_.spectralPointerUp();
    else
        model_.wavePointerUp();
}

void AudioEditorWaveGestures::cancel()
{
    if (model_.spectralStroke)
        model_.spectralPointerCancelled();
    else
        model_.wavePointerCancelled();
}

void AudioEditorWaveGestures::doubleClick(QPointF)
{
    if (!painting())
        model_.selectAll(true);
}

bool AudioEditorWaveGestures::rightDown(QPointF p)
{
    // Unlike a left press, one the model declines is not passed on to the waveform.
    return model_.spectralPointerDown(point(p), width_, height_, true);
}

void AudioEditorWaveGestures::hover(std::optional<QPointF> p)
{
    // The width is stored with x because the position stands for a frame only at that width.
    if (p)
        model_.waveHover = AudioEditorModel::WaveHover{p->x(), width_};
    else
        model_.waveHover.reset();
    // A running stroke keeps its brush point; otherwise the point follows the pointer and is
    // cleared when it leaves.
    if (model_.spectralEnabled.peek() && !model_.spectralStroke)
        model_.spectralBrushPoint.set(p ? std::optional(point(*p)) : std::nullopt);
}

void AudioEditorWaveGestures::wheel(double dx, double dy, QPointF p)
{
    AudioEditorZoomGestures::wheelZoomPan(model_, dx, dy, p, width_);
}

void AudioEditorWaveGestures::magnify(double scale, QPointF p)
{
    AudioEditorZoomGestures::magnifyZoom(model_, scale, p, width_);
}

void AudioEditorWaveGestures::magnifyEnd()
{
    AudioEditorZoomGestures::magnifyEnded(model_);
}

std::unique_ptr<QMenu> AudioEditorWaveGestures::contextMenu(QPointF p)
{
    return waveMenu(model_, p.x(), width_);
}

} // namespace zorv::ui
