/*
 * Slice work for the editor model: finding the slice or boundary under the pointer, changing the
 * slice list, and handing slices to the play and save callbacks. Pointer positions become frames
 * through viewport(), and these lookups answer nothing while the slicer is off. addSlice and
 * removeSlice push the old list as an undo step before changing it, while moveSliceEdge pushes
 * none. moveSliceEdge takes its limits from the neighbours in the list, so it depends on addSlice
 * keeping the list in file order without overlaps.
 */
#include "editor/AudioEditorModel.h"

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

// How far from a slice boundary (points) the pointer still grabs it, and what
// a pointer outside the slice pays, so that of two boundaries at one place the
// one on the pointer's side wins.
constexpr double edgeGrabDistance = 6.0;
constexpr double outsidePenalty = 0.5;

// The result is a view into the argument, so it is valid only as long as that text is. A name of
// only spaces and tabs gives an empty view.
std::string_view trimmedName(std::string_view name)
{
    const auto first = name.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = name.find_last_not_of(" \t");
    return name.substr(first, last - first + 1);
}

} // namespace

// Distances are measured in points, not frames, so the grab zone is equally wide at every zoom.
std::optional<AudioEditorModel::SliceEdge> AudioEditorModel::sliceEdge(double x, double width) const
{
    if (!slicerEnabled.get())
        return std::nullopt;
    const Viewport view = viewport();
    const auto& list = slices.get();
    std::optional<SliceEdge> best;
    double bestScore = 0.0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        for (const bool start : {true, false}) {
            const int64_t frame = start ? list[i].lower : list[i].upper;
            const double edgeX = view.x(static_cast<double>(frame), width);
            const double distance = std::abs(x - edgeX);
            if (distance > edgeGrabDistance)
                continue;
            // Where two slices meet at x 100, a pointer at 98 scores 2 for the left slice's end
            // and 2.5 for the right slice's start, so the end wins. At exactly 100 both score 0.
            const bool inside = start ? x >= edgeX : x <= edgeX;
            const double score = distance + (inside ? 0.0 : outsidePenalty);
            // Strictly better only: on a tie the boundary found first stays.
            if (!best || score < bestScore) {
                best = SliceEdge{static_cast<int64_t>(i), start};
                bestScore = score;
            }
        }
    }
    return best;
}

std::optional<int64_t> AudioEditorModel::slice(double x, double width) const
{
    if (!slicerEnabled.get())
        return std::nullopt;
    // Boundaries come before contents: a pointer a few points outside a slice still finds it, and
    // near a shared boundary the answer is the slice whose edge sliceEdge picks.
    if (const auto edge = sliceEdge(x, width))
        return edge->index;
    const Viewport view = viewport();
    // The cast drops the fraction, so a position of 41.9 lies in frame 41.
    const auto frame = static_cast<int64_t>(view.frame(x, width));
    const auto& list = slices.get();
    const auto found = std::find_if(list.begin(), list.end(), [frame](FrameRange s) { return s.contains(frame); });
    if (found == list.end())
        return std::nullopt;
    return found - list.begin();
}

std::vector<double> AudioEditorModel::sliceEdgeXs(double width) const
{
    std::vector<double> positions;
    if (!slicerEnabled.get())
        return positions;
    const Viewport view = viewport();
    for (const FrameRange& s : slices.get())
        view.appendVisibleEdges(s, width, positions);
    return positions;
}

std::optional<int64_t> AudioEditorModel::sliceUnderMouse() const
{
    if (!waveHover)
        return std::nullopt;
    return slice(waveHover->x, waveHover->width);
}

void AudioEditorModel::addSlice(FrameRange range)
{
    if (!slicerEnabled.get())
        return;
    const auto added = buffer.get().clampedRange(range);
    if (!added)
        return;
    // This refers to the live list, not a copy, so it must be recorded below before set() replaces
    // it.
    const std::vector<FrameRange>& before = slices.get();
    if (std::find(before.begin(), before.end(), *added) != before.end())
        return;

    // The new slice takes its frames from the slices it overlaps: those
    // inside it go, those over one end are cut back, one around it is split.
    std::vector<FrameRange> next{*added};
    // Both conditions can hold for one slice: adding 200..300 to 100..500 leaves 100..200,
    // 200..300 and 300..500. The min and max keep a slice that lies clear of the new one whole.
    for (const FrameRange& s : before) {
        if (s.lower < added->lower)
            next.push_back({s.lower, std::min(s.upper, added->lower)});
        if (s.upper > added->upper)
            next.push_back({std::max(s.lower, added->upper), s.upper});
    }
    std::stable_sort(next.begin(), next.end(), [](FrameRange a, FrameRange b) { return a.lower < b.lower; });
    recordSlicesStep(before);
    slices.set(std::move(next));
}

void AudioEditorModel::removeSlice(int64_t index)
{
    const auto& list = slices.get();
    if (index < 0 || index >= static_cast<int64_t>(list.size()))
        return;
    // The parameter is taken by value, so the step holds its own copy before the erase changes the
    // list.
    recordSlicesStep(list);
    slices.update([index](std::vector<FrameRange>& current) { current.erase(current.begin() + index); });
}

void AudioEditorModel::playSlice(int64_t index)
{
    const auto& list = slices.get();
    if (index < 0 || index >= static_cast<int64_t>(list.size()) || !onPlayRange)
        return;
    onPlayRange(list[static_cast<std::size_t>(index)], false);
}

// Stops the edge at the neighbouring slice or the file's end. With slices 0..100 and 100..200,
// dragging the second one's start to 50 leaves it at 100, and dragging it to 250 stops at 199.
void AudioEditorModel::moveSliceEdge(SliceEdge edge, int64_t frame)
{
    const auto& list = slices.get();
    const auto count = static_cast<int64_t>(list.size());
    if (edge.index < 0 || edge.index >= count)
        return;
    const auto i = static_cast<std::size_t>(edge.index);
    FrameRange moved = list[i];
    // The neighbour limits first, the one-frame minimum last, so it wins.
    if (edge.start) {
        const int64_t lowest = i == 0 ? 0 : list[i - 1].upper;
        moved.lower = std::min(std::max(frame, lowest), moved.upper - 1);
    } else {
        const int64_t highest = edge.index + 1 < count ? list[i + 1].lower : frameCount();
        moved.upper = std::max(std::min(frame, highest), moved.lower + 1);
    }
    if (moved == list[i])
        return;
    slices.update([i, moved](std::vector<FrameRange>& current) { current[i] = moved; });
}

// The caller passes the earlier list, so this works whether or not the slices have already
// changed; everything else in the step is the state at the time of the call.
void AudioEditorModel::recordSlicesStep(std::vector<FrameRange> previousSlices)
{
    // Slices are not saved with the file: no new version, no callback.
    Snapshot snapshot = lightSnapshot();
    snapshot.slices = std::move(previousSlices);
    push(std::move(snapshot));
}

bool AudioEditorModel::canSaveSlices() const
{
    return slicerEnabled.get() && !slices.get().empty() && !trimmedName(slicesName.get()).empty();
}

void AudioEditorModel::saveSlices()
{
    if (!canSaveSlices() || !onSaveSlices)
        return;
    // The trimmed view is copied into a string, so the callback gets text of its own.
    onSaveSlices(slices.get(), std::string(trimmedName(slicesName.get())));
}

} // namespace zorv
