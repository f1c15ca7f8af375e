#include "editor/AudioEditorModel.h"

#include <algorithm>

namespace zorv {

void AudioEditorModel::commit(AudioEditorBuffer newBuffer, int64_t cursor, std::optional<FrameRange> newSelection,
                              const AudioEditorLengthChange& change,
                              std::optional<AudioEditorSpectral::State> newSpectral)
{
    push(currentSnapshot(true));
    const int64_t frames = newBuffer.frameCount();

    markerFrames.set(markerFrames.get().carried(change, frames));

    if (const auto loop = loopPoints.get()) {
        // The loop keeps at least one frame, and starts inside the new audio.
        const int64_t start = std::min(change.map(loop->lower, frames), std::max<int64_t>(frames - 1, 0));
        const int64_t end = std::max(change.map(loop->upper, frames), start + 1);
        loopPoints.set(FrameRange{start, end});
    }

    contentVersion.set(nextVersion_);
    ++nextVersion_;

    apply(std::move(newBuffer), cursor, newSelection, change);

    if (newSpectral) {
        newSpectral->generation = generation.get();
        spectral.set(std::move(newSpectral));
        spectralRevision.update([](int64_t& revision) { ++revision; });
    }

    slices.set({});
    if (slicerEnabled.get())
        detectSlices();
    syncSpectral();
}

void AudioEditorModel::apply(AudioEditorBuffer newBuffer, int64_t cursor, std::optional<FrameRange> newSelection,
                             const AudioEditorLengthChange& change)
{
    setBuffer(std::move(newBuffer));
    const AudioEditorBuffer& installed = buffer.get();
    cursorFrame.set(std::clamp<int64_t>(cursor, 0, installed.frameCount()));
    selection.set(newSelection ? installed.clampedRange(*newSelection) : std::nullopt);
    if (onAudioChanged)
        onAudioChanged(installed, change);
}

void AudioEditorModel::setBuffer(AudioEditorBuffer newBuffer)
{
    // The very same samples are not stored again and tell nobody. Other
    // samples of the same shape always announce: telling them apart from the
    // current ones would scan the whole audio (an hour of stereo after a fade
    // at its end) to spare a view one repaint.
    const AudioEditorBuffer& current = buffer.peek();
    const bool same = newBuffer.sharesStorageWith(current) && newBuffer.channels == current.channels &&
                      newBuffer.sampleRate == current.sampleRate;
    if (!same)
        buffer.set(std::move(newBuffer));
    // The model lets go of the old peaks before the new ones are built, so
    // that their memory is reused rather than both being held while fresh
    // pages are faulted in. Views share the peaks rather than copying them.
    peaks.update([&](std::shared_ptr<const AudioEditorPeaks>& held) {
        held.reset();
        held = std::make_shared<const AudioEditorPeaks>(buffer.peek());
    });
    generation.update([](int64_t& value) { ++value; });
    maxLevel.set(std::nullopt);
    const double limit = zoomLimit();
    if (zoom.get() > limit)
        zoom.set(limit);
}

} // namespace zorv
