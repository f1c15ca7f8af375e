#include "editor/AudioEditorModel.h"

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

namespace mode = AudioEditorPointerMode;

// A selection end is grabbed within this many points (inclusive).
constexpr double selectionEdgeReach = 6.0;
// A slice boundary likewise; a pointer outside the slice pays 0.5 point.
constexpr double sliceEdgeReach = 6.0;
constexpr double outsidePenalty = 0.5;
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
        if (const auto edge = sliceBoundaryAt(x, width)) {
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
        if (std::abs(x - frameX(static_cast<double>(current->upper), width)) <= selectionEdgeReach) {
            setPointerMode(mode::Edge{current->lower});
            cursorFrame.set(current->upper);
            return;
        }
        if (std::abs(x - frameX(static_cast<double>(current->lower), width)) <= selectionEdgeReach) {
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
        dragSliceBoundary(slice->edge, f);
    } else if (const auto* loop = std::get_if<mode::LoopEdge>(&*pointerMode_)) {
        moveLoopEdge(loop->start, f);
    }
}

void AudioEditorModel::wavePointerUp()
{
    const auto pressed = pressSnapshot;
    if (pressed && pressed->selection != selection.get()) {
        // A step without audio that puts back the cursor and selection of the press.
        Snapshot step = lightSnapshot();
        step.cursor = pressed->cursor;
        step.selection = pressed->selection;
        push(std::move(step));
    }
    if (pressSlices && *pressSlices != slices.get())
        recordSliceDragStep(*pressSlices);
    if (pressLoop && pressLoop->old != loopPoints.get())
        recordLoopStep(pressLoop->old);
    setPointerMode(std::nullopt);
    pressSnapshot.reset();
    pressSlices.reset();
    pressLoop.reset();
    if (pressed && onWavePlaced)
        onWavePlaced();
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
    for (const int64_t frame : {range->lower, range->upper}) {
        const double x = frameX(static_cast<double>(frame), width);
        if (0 <= x && x <= width)
            xs.push_back(x);
    }
    return xs;
}

std::optional<AudioEditorModel::SliceEdge> AudioEditorModel::sliceBoundaryAt(double x, double width) const
{
    if (!slicerEnabled.get())
        return std::nullopt;
    std::optional<SliceEdge> best;
    double bestScore = 0.0;
    const auto& list = slices.get();
    for (std::size_t i = 0; i < list.size(); ++i) {
        for (const bool start : {true, false}) {
            const double ex = frameX(static_cast<double>(start ? list[i].lower : list[i].upper), width);
            const double distance = std::abs(x - ex);
            if (distance > sliceEdgeReach)
                continue;
            // Exactly on the boundary counts as inside for both kinds.
            const bool inside = start ? x >= ex : x <= ex;
            const double score = distance + (inside ? 0.0 : outsidePenalty);
            if (!best || score < bestScore) {
                best = SliceEdge{static_cast<int64_t>(i), start};
                bestScore = score;
            }
        }
    }
    return best;
}

void AudioEditorModel::dragSliceBoundary(SliceEdge edge, int64_t frame)
{
    const auto& list = slices.get();
    if (edge.index < 0 || edge.index >= static_cast<int64_t>(list.size()))
        return;
    const auto i = static_cast<std::size_t>(edge.index);
    FrameRange moved = list[i];
    // The neighbour limit first, the one-frame minimum last, so the minimum wins.
    if (edge.start) {
        const int64_t lowest = i == 0 ? 0 : list[i - 1].upper;
        moved.lower = std::min(std::max(frame, lowest), moved.upper - 1);
    } else {
        const int64_t highest = i + 1 < list.size() ? list[i + 1].lower : frameCount();
        moved.upper = std::max(std::min(frame, highest), moved.lower + 1);
    }
    slices.update([&](std::vector<FrameRange>& held) { held[i] = moved; });
}

void AudioEditorModel::recordSliceDragStep(std::vector<FrameRange> previous)
{
    Snapshot step = lightSnapshot();
    step.slices = std::move(previous);
    push(std::move(step));
}

} // namespace zorv
