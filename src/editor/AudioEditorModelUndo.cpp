#include "editor/AudioEditorModel.h"

#include <algorithm>
#include <numeric>

namespace zorv {

AudioEditorModel::Snapshot AudioEditorModel::currentSnapshot(bool withBuffer) const
{
    Snapshot snapshot = lightSnapshot();
    if (withBuffer)
        snapshot.buffer = buffer.get();
    // The spectral state goes along only while it belongs to the current audio.
    const auto& state = spectral.get();
    if (state && state->generation == generation.get())
        snapshot.spectral = state;
    return snapshot;
}

AudioEditorModel::Snapshot AudioEditorModel::lightSnapshot() const
{
    Snapshot snapshot;
    snapshot.cursor = cursorFrame.get();
    snapshot.selection = selection.get();
    snapshot.version = contentVersion.get();
    snapshot.markers = markerFrames.get();
    snapshot.slices = slices.get();
    snapshot.loop = loopPoints.get();
    return snapshot;
}

namespace {

int64_t totalAudioBytes(const std::vector<AudioEditorModelSnapshot>& stack)
{
    return std::accumulate(stack.begin(), stack.end(), int64_t{0},
                           [](int64_t sum, const AudioEditorModelSnapshot& s) { return sum + s.audioBytes(); });
}

} // namespace

void AudioEditorModel::push(Snapshot snapshot)
{
    // Every step of a command passes here: a gesture still held ends first,
    // so its own step comes before the command's. Ending it changes nothing
    // of the state the snapshot holds but the version a loop drag takes.
    if (endGesture())
        snapshot.version = contentVersion.get();
    const int64_t byteLimit = maxUndoBytes;
    undoStack.update([&](std::vector<Snapshot>& stack) {
        stack.push_back(std::move(snapshot));
        // The newest step always stays, even when it alone is over the limit.
        while (stack.size() > maxUndoSteps || (stack.size() >= 2 && totalAudioBytes(stack) > byteLimit))
            stack.erase(stack.begin());
    });
    redoStack.set({});
}

void AudioEditorModel::undo()
{
    undoOrRedo(true);
}

void AudioEditorModel::redo()
{
    undoOrRedo(false);
}

bool AudioEditorModel::canUndo() const
{
    return !undoStack.get().empty();
}

bool AudioEditorModel::canRedo() const
{
    return !redoStack.get().empty();
}

// Undo and redo are one procedure with the stacks swapped; moving a step
// between the stacks never trims either.
void AudioEditorModel::undoOrRedo(bool isUndo)
{
    endGesture();
    auto& source = isUndo ? undoStack : redoStack;
    auto& target = isUndo ? redoStack : undoStack;
    if (source.get().empty())
        return;
    Snapshot taken;
    source.update([&](std::vector<Snapshot>& stack) {
        taken = std::move(stack.back());
        stack.pop_back();
    });
    target.update([&](std::vector<Snapshot>& stack) { stack.push_back(currentSnapshot(taken.buffer.has_value())); });
    restore(taken);
}

namespace {

// The slices that still hold frames of `audio`, cut back to it.
std::vector<FrameRange> slicesWithin(const std::vector<FrameRange>& slices, const AudioEditorBuffer& audio)
{
    std::vector<FrameRange> kept;
    kept.reserve(slices.size());
    for (const FrameRange& slice : slices) {
        if (const auto clamped = audio.clampedRange(slice))
            kept.push_back(*clamped);
    }
    return kept;
}

} // namespace

void AudioEditorModel::restore(const Snapshot& snapshot)
{
    // The loop and the slices are held to the audio the step leaves, as the
    // cursor and selection are: a loop outside the file must never be saved.
    const AudioEditorBuffer& audio = snapshot.buffer ? *snapshot.buffer : buffer.get();
    const auto loop = snapshot.loop ? audio.clampedRange(*snapshot.loop) : std::nullopt;
    slices.set(slicesWithin(snapshot.slices, audio));
    const bool loopDiffers = loopPoints.get() != loop;
    const bool changed = loopDiffers || contentVersion.get() != snapshot.version;
    if (loopDiffers) {
        loopFindNotice.set(std::nullopt);
        loopPoints.set(loop);
    }
    contentVersion.set(snapshot.version);

    if (!snapshot.buffer) {
        cursorFrame.set(std::clamp<int64_t>(snapshot.cursor, 0, frameCount()));
        selection.set(snapshot.selection ? buffer.get().clampedRange(*snapshot.selection) : std::nullopt);
        if (changed && onLoopPointsChanged)
            onLoopPointsChanged();
        return;
    }

    // With audio the document hears of it through onAudioChanged (in apply).
    markerFrames.set(snapshot.markers);
    const int64_t framesBefore = frameCount();
    spectralStroke.reset();
    spectralPreview.reset();
    apply(*snapshot.buffer, snapshot.cursor, snapshot.selection, AudioEditorLengthChange::none());
    if (frameCount() != framesBefore)
        clampCenter();
    auto restoredSpectral = snapshot.spectral;
    if (restoredSpectral)
        restoredSpectral->generation = generation.get();
    spectral.set(std::move(restoredSpectral));
    spectralRevision.update([](int64_t& revision) { ++revision; });
    syncSpectral();
}

void AudioEditorModel::select(FrameRange range)
{
    const int64_t frames = frameCount();
    const FrameRange clamped{range.lower < 0 ? 0 : std::min(range.lower, frames),
                             std::min(std::max<int64_t>(range.upper, 0), frames)};
    if (clamped.isEmpty())
        return;
    if (selection.get() != clamped)
        push(lightSnapshot());
    selection.set(clamped);
    cursorFrame.set(clamped.upper);
}

void AudioEditorModel::selectAll(bool fit)
{
    if (buffer.get().isEmpty())
        return;
    const FrameRange whole{0, frameCount()};
    if (selection.get() != whole)
        push(lightSnapshot());
    selection.set(whole);
    cursorFrame.set(whole.upper);
    if (fit)
        zoomToFit();
}

void AudioEditorModel::selectNone()
{
    if (!selection.get())
        return;
    push(lightSnapshot());
    selection.set(std::nullopt);
}

void AudioEditorModel::moveCursor(int64_t frame)
{
    const int64_t target = std::clamp<int64_t>(frame, 0, frameCount());
    // A bare cursor move is not an undo step; leaving a selection is.
    if (selection.get()) {
        push(lightSnapshot());
        selection.set(std::nullopt);
    }
    cursorFrame.set(target);
    reveal(static_cast<double>(target));
}

void AudioEditorModel::toggleLoop()
{
    const bool enabled = !loopEnabled.get();
    loopEnabled.set(enabled); // its effect stores the setting
    if (onLoopChanged)
        onLoopChanged(enabled);
}

void AudioEditorModel::recordLoopStep(std::optional<FrameRange> previousLoop)
{
    Snapshot snapshot = lightSnapshot();
    snapshot.loop = previousLoop;
    push(std::move(snapshot));
    // The loop is saved with the file, so its change is a new content version.
    contentVersion.set(nextVersion_);
    ++nextVersion_;
    if (onLoopPointsChanged)
        onLoopPointsChanged();
}

void AudioEditorModel::setLoop(FrameRange loop)
{
    const auto previous = loopPoints.get();
    if (previous == loop)
        return;
    loopPoints.set(loop);
    recordLoopStep(previous);
}

} // namespace zorv
