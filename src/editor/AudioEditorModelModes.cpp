#include "editor/AudioEditorModel.h"

namespace zorv {

// The three switches call one another only to turn a mode off, and a switch
// that turns its own mode off calls no other, so the nesting ends after one
// level. None of them records an undo step or takes a version; the slices and
// the loop points survive every switch.

void AudioEditorModel::toggleSlicer()
{
    endGesture();
    const bool enabled = !slicerEnabled.get();
    slicerEnabled.set(enabled);
    if (!enabled)
        return;
    // Slices edited by hand survive switching the mode off and on.
    if (slices.get().empty())
        detectSlices();
    if (editLoopEnabled.get())
        toggleEditLoop();
    if (spectralEnabled.get())
        toggleSpectral();
}

void AudioEditorModel::toggleEditLoop()
{
    endGesture();
    const bool enabled = !editLoopEnabled.get();
    editLoopEnabled.set(enabled);
    if (enabled) {
        slicerEnabled.set(false);
        if (spectralEnabled.get())
            toggleSpectral();
    }
    loopFindNotice.set(std::nullopt);
    // The document stops playback and shows or hides the loop panel.
    if (onEditLoopChanged)
        onEditLoopChanged(enabled);
}

void AudioEditorModel::toggleSpectral()
{
    endGesture();
    const bool enabled = !spectralEnabled.get();
    spectralEnabled.set(enabled);
    if (enabled) {
        slicerEnabled.set(false);
        if (editLoopEnabled.get())
            toggleEditLoop();
        syncSpectral();
        return;
    }
    // A stroke in progress is dropped, not committed; playback goes back to
    // the unpainted audio when it was playing a preview. The spectral state
    // stays, so switching back on needs no new analysis.
    spectralStroke.reset();
    const bool hadPreview = spectralPreview.has_value();
    spectralPreview.reset();
    if (hadPreview && onSpectralPreview)
        onSpectralPreview(buffer.get());
    spectralBrushPoint.set(std::nullopt);
}

bool AudioEditorModel::canClearSpectrum() const
{
    if (!spectralEnabled.get() || buffer.get().isEmpty())
        return false;
    // Without a state yet, clearing would make one of unity gains.
    const auto& state = spectral.get();
    return !state || state->mask->uniform != 0.0f;
}

bool AudioEditorModel::canResetSpectrum() const
{
    const auto& state = spectral.get();
    return spectralEnabled.get() && state && state->mask->uniform != 1.0f;
}

void AudioEditorModel::setSpectrum(float gain)
{
    if (!spectralEnabled.get())
        return;
    syncSpectral();
    const auto& state = spectral.get();
    if (!state || state->mask->uniform == gain)
        return;
    spectralStroke.reset();
    spectralPreview.reset();
    const int64_t columns = state->mask->columns();
    auto mask = std::make_shared<AudioEditorSpectral::Mask>(
        columns, std::vector<float>(static_cast<std::size_t>(columns * AudioEditorSpectral::bandCount), gain));
    mask->uniform = gain;
    applySpectral(std::move(mask), AudioEditorSpectral::ColumnRange{0, columns - 1});
}

} // namespace zorv
