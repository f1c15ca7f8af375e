/*
 * Wires the editor model's effects and resets the model for newly loaded audio. The effects let
 * one value drive others: a selection is remembered in lastSelection, grid settings rerun
 * detectSlices, and leaving spectral mode drops its stroke and brush point. load installs the
 * buffer first, because the ranges, slices and spectral state that follow are clamped to it or
 * computed from it.
 */
#include "editor/AudioEditorModel.h"

#include <algorithm>

namespace zorv {

AudioEditorModel::AudioEditorModel(platform::UserDefaults& defaults)
    : defaults_(defaults)
{
    // Settings are read before any effect exists, so reading them stores
    // nothing back and calls nothing.
    readSettings();
    installStateEffects();
    installSettingEffects();
}

AudioEditorModel::~AudioEditorModel() = default;

void AudioEditorModel::installStateEffects()
{
    // Clearing the selection leaves lastSelection at the last real range. This runs on assignment,
    // not just on change, because load empties lastSelection and may then assign a selection equal
    // to the old one.
    selection.setEffect(platform::everyAssignment([this] {
        if (const auto& current = selection.peek())
            lastSelection.set(*current);
    }));
    loopCrossfadeStep.setEffect(platform::whenChanged([this] {
        if (onLoopPointsChanged)
            onLoopPointsChanged();
    }));
    sliceGridOffset.setEffect(platform::whenChanged([this] { detectSlices(); }));
    sliceGridLengthPercent.setEffect(platform::whenChanged([this] { detectSlices(); }));
    spectralEnabled.setEffect(platform::whenChanged([this] {
        if (!spectralEnabled.peek()) {
            cancelSpectralStroke();
            spectralBrushPoint.set(std::nullopt);
        }
    }));
}

// resizingEdge mirrors whether the mode is an edge drag, so a mode change that bypassed this
// method would leave it out of date.
void AudioEditorModel::setPointerMode(std::optional<PointerMode> mode)
{
    pointerMode_ = std::move(mode);
    resizingEdge.set(pointerMode_ && std::holds_alternative<AudioEditorPointerMode::Edge>(*pointerMode_));
}

void AudioEditorModel::load(AudioEditorBuffer newBuffer, std::vector<int64_t> markers, std::optional<FrameRange> loop,
                            std::optional<FrameRange> newSelection, int64_t cursor)
{
    setBuffer(std::move(newBuffer));
    const AudioEditorBuffer& audio = buffer.get();
    const int64_t frames = audio.frameCount();

    // A marker may sit at the very end: in a file of 1000 frames, 1200 becomes 1000 and -5 becomes
    // 0.
    for (int64_t& marker : markers)
        marker = std::min(std::max<int64_t>(marker, 0), frames);
    markerFrames.set(AudioEditorMarkers(std::move(markers)));
    loopPoints.set(loop ? audio.clampedRange(*loop) : std::nullopt);
    loopFound.set(std::nullopt);
    loopFindNotice.set(std::nullopt);
    // Its effect reports a non-zero step going back to 0, before the version resets.
    loopCrossfadeStep.set(0);
    pressLoop.reset();

    // recordLoopStep takes nextVersion_ and then raises it, so it must start above the loaded
    // content's version 0.
    contentVersion.set(0);
    nextVersion_ = 1;
    undoStack.set({});
    redoStack.set({});

    // Cleared before the selection is set: the selection's effect fills it again, and the reverse
    // order would wipe the newly loaded range.
    lastSelection.set(std::nullopt);
    selection.set(newSelection ? audio.clampedRange(*newSelection) : std::nullopt);
    cursorFrame.set(std::clamp<int64_t>(cursor, 0, frames));
    zoom.set(1.0);
    centerFrame.set(static_cast<double>(frames) * 0.5);
    dialog.set(std::nullopt);
    setPointerMode(std::nullopt);
    pressSnapshot.reset();
    pressSlices.reset();

    // Emptied even with the slicer off, so slices of the previous audio do not remain.
    slices.set({});
    if (slicerEnabled.get())
        detectSlices();

    // The old state has to go before syncSpectral, which then builds a fresh one for this buffer
    // if spectral mode is on and the buffer is not empty.
    spectral.set(std::nullopt);
    spectralStroke.reset();
    spectralPreview.reset();
    spectralAnalysis.set(nullptr);
    spectralRevision.update([](int64_t& revision) { ++revision; });
    syncSpectral();
}

// Replaces the whole list, including slices changed by hand, and records no undo step.
void AudioEditorModel::detectSlices()
{
    const AudioEditorBuffer& audio = buffer.get();
    std::vector<FrameRange> detected;
    switch (sliceMode.get()) {
    case AudioEditorSlicer::Mode::transients: {
        // The energy depends on the audio alone, so it is kept per buffer generation; changing the
        // sensitivity or another setting reuses it.
        const int64_t current = generation.get();
        if (!sliceEnergy || sliceEnergy->generation != current)
            sliceEnergy = SliceEnergy{current, AudioEditorSlicer::Energy(audio)};
        detected = AudioEditorSlicer::transients(audio, sliceEnergy->energy, sliceSensitivity.get(),
                                                 sliceTransientPreRollMs.get(), sliceTailDb.get(),
                                                 sliceTransientLengthPercent.get());
        break;
    }
    case AudioEditorSlicer::Mode::stripSilence:
        detected = AudioEditorSlicer::detect(audio, *peaks.get(), static_cast<double>(sliceThresholdDb.get()),
                                             sliceMinSilenceMs.get());
        break;
    case AudioEditorSlicer::Mode::grid:
        detected = AudioEditorSlicer::grid(audio.frameCount(), sliceDivisions.get(), sliceGridOffset.get(),
                                           sliceGridLengthPercent.get());
        break;
    }
    slices.set(std::move(detected));
}

} // namespace zorv
