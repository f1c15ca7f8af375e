#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/buffer/AudioEditorMarkers.h"
#include "audio/buffer/FrameRange.h"
#include "dsp/spectral/AudioEditorSpectralState.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zorv {

// One undo or redo step of the editor model: the editable state before the
// step. Steps that changed samples carry the whole previous audio (shared
// copy-on-write with the buffer it was taken from, so taking it copies
// nothing); selection, cursor, slice and loop steps carry none.
struct AudioEditorModelSnapshot {
    std::optional<AudioEditorBuffer> buffer;
    int64_t cursor = 0;
    std::optional<FrameRange> selection;
    int64_t version = 0;
    AudioEditorMarkers markers; // shared with the model, not copied
    std::vector<FrameRange> slices;
    std::optional<FrameRange> loop;
    // Kept only when it belonged to the buffer generation current at capture.
    std::optional<AudioEditorSpectral::State> spectral;

    // What the history's size limit counts: 4 bytes per sample of the audio
    // plus 4 per gain of the spectral mask; 0 for a step without audio.
    int64_t audioBytes() const;
};

} // namespace zorv
