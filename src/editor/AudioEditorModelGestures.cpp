#include "editor/AudioEditorModel.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zorv {

namespace {

namespace mode = AudioEditorPointerMode;

// A selection end is grabbed within this many points (inclusive).
constexpr double selectionEdgeReach = 6.0;
// A cursor press becomes a selection drag once the pointer moved this far.
constexpr double dragThreshold = 5.0;
// Dragging outside a zoomed waveform scrolls at most this far per move.
constexpr double maxScrollPoints = 40.0;

std::optional<FrameRange> rangeBetween(int64_t a, int64_t b)
{
    if (a == b)
        return std::nullopt;
    return FrameRange{std::min(a, b), std::max(a, b)};
}

} // namespace

void AudioEditorModel::wavePointerDown(double x, std::optional<double> y, double width, bool extend)
{
    dialog.set(std::nullopt);
    if (!extend) {
        if (const auto start = loopEdge(x, y, width)) {
            setPointerMode(mode::LoopEdge{*start});
            pressLoop = LoopPress{loopPoints.get()};
            return;
        }
        if (const auto edge = sliceEdge(x, width)) {
            setPointerMode(mode::SliceEdge{*edge});
            pressSlices = slices.get();
            return;
        }
    }
    const auto current = selection.get();
    pressSnapshot = PressSnapshot{cursorFrame.get(), current};
    const int64_t f = frameIndex(x, width);

    if (extend) {
        // The end farther from the pointer stays; on a tie the upper end does.
        int64_t fixed = cursorFrame.get();
        if (current)
            fixed = std::abs(f - current->upper) < std::abs(f - current->lower) ? current->lower : current->upper;
        setPointerMode(mode::Edge{fixed});
        cursorFrame.set(f);
        selection.set(rangeBetween(f, fixed));
        return;
    }
    if (current) {
        // The upper end is tested first, so it wins when both are in reach.
        if (std::abs(x - viewport().x(static_cast<double>(current->upper), width)) <= selectionEdgeReach) {
            setPointerMode(mode::Edge{current->lower});
            cursorFrame.set(current->upper);
            return;
        }
        if (std::abs(x - viewport().x(static_cast<double>(current->lower), width)) <= selectionEdgeReach) {
            setPointerMode(mode::Edge{current->upper});
            cursorFrame.set(current->lower);
            return;
        }
    }
    setPointerMode(mode::Cursor{f, x});
    cursorFrame.set(f);
    selection.set(std::nullopt);
}

void AudioEditorModel::wavePointerDragged(double x, double width)
{
    if (!pointerMode_ || std::holds_alternative<mode::Joint>(*pointerMode_))
        return;
    if (auto* cursor = std::get_if<mode::Cursor>(&*pointerMode_); cursor && cursor->downX) {
        // Until the pointer has moved far enough the press stays a click.
        if (std::abs(x - *cursor->downX) < dragThreshold)
            return;
        cursor->downX.reset();
    }
    if (zoom.get() > 1) {
        if (x < 0)
            pan(std::min(maxScrollPoints, -x), width);
        else if (x > width)
            pan(-std::min(maxScrollPoints, x - width), width);
    }
    const int64_t f = frameIndex(std::clamp(x, 0.0, std::max(width, 0.0)), width);

    if (const auto* cursor = std::get_if<mode::Cursor>(&*pointerMode_)) {
        cursorFrame.set(f);
        selection.set(rangeBetween(f, cursor->anchor));
    } else if (const auto* edge = std::get_if<mode::Edge>(&*pointerMode_)) {
        cursorFrame.set(f);
        selection.set(rangeBetween(f, edge->fixed));
    } else if (const auto* slice = std::get_if<mode::SliceEdge>(&*pointerMode_)) {
        moveSliceEdge(slice->edge, f);
    } else if (const auto* loop = std::get_if<mode::LoopEdge>(&*pointerMode_)) {
        moveLoopEdge(loop->start, f);
    }
}

void AudioEditorModel::wavePointerUp()
{
    if (recordPointerGesture() && onWavePlaced)
        onWavePlaced();
}

// The gesture ends before its steps are recorded: recording pushes, and a
// push ends any gesture still open.
bool AudioEditorModel::recordPointerGesture()
{
    const auto pressed = std::exchange(pressSnapshot, std::nullopt);
    const auto slicesBefore = std::exchange(pressSlices, std::nullopt);
    const auto loopBefore = std::exchange(pressLoop, std::nullopt);
    setPointerMode(std::nullopt);
    if (pressed && pressed->selection != selection.get()) {
        // A step without audio that puts back the cursor and selection of the press.
        Snapshot step = lightSnapshot();
        step.cursor = pressed->cursor;
        step.selection = pressed->selection;
        push(std::move(step));
    }
    if (slicesBefore && *slicesBefore != slices.get())
        recordSlicesStep(*slicesBefore);
    if (loopBefore && loopBefore->old != loopPoints.get())
        recordLoopStep(loopBefore->old);
    return pressed.has_value();
}

bool AudioEditorModel::endGesture()
{
    bool open = false;
    if (spectralStroke) {
        // Its audio would be rendered over the audio before the command.
        spectralPointerCancelled();
        open = true;
    }
    if (pointerMode_ || pressSnapshot || pressSlices || pressLoop) {
        // What the drag moved is in place already; only its steps are missing.
        recordPointerGesture();
        open = true;
    }
    return open;
}

void AudioEditorModel::wavePointerCancelled()
{
    if (pressSnapshot) {
        cursorFrame.set(pressSnapshot->cursor);
        selection.set(pressSnapshot->selection);
    }
    if (pressSlices)
        slices.set(*pressSlices);
    if (pressLoop && loopPoints.get() != pressLoop->old) {
        loopPoints.set(pressLoop->old);
        if (onLoopPointsChanged)
            onLoopPointsChanged();
    }
    pressLoop.reset();
    pressSnapshot.reset();
    pressSlices.reset();
    wavePointerUp();
}

std::vector<double> AudioEditorModel::selectionEdgeXs(double width) const
{
    const auto range = selection.get();
    if (!range)
        return {};
    std::vector<double> xs;
    viewport().appendVisibleEdges(*range, width, xs);
    return xs;
}

} // namespace zorv
