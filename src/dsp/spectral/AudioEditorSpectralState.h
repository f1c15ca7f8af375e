#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "dsp/spectral/AudioEditorSpectralGeometry.h"
#include "dsp/spectral/AudioEditorSpectralMask.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace zorv::AudioEditorSpectral {

// The spectral state of one buffer: the unedited audio, its grid and the
// gain mask painted on it. A value; copies share one mask.
struct State {
    // A new state with a new id, the buffer's geometry and a mask of unity
    // gains. The buffer is expected to have at least one channel.
    State(AudioEditorBuffer original, int64_t generation);

    int64_t id;
    AudioEditorBuffer original;
    Geometry geometry;
    std::shared_ptr<Mask> mask;
    // The editor model's content generation the state belongs to.
    int64_t generation;

    // The last id handed out, process-wide (0 before the first state). Atomic
    // so that states made on several threads still get distinct ids.
    static std::atomic<int64_t> lastID;
};

} // namespace zorv::AudioEditorSpectral
