/*
 * Builds states whose geometry comes from the stored audio and whose mask takes its column count
 * from that geometry, so member order matters.
 */
#include "dsp/spectral/AudioEditorSpectralState.h"

namespace zorv::AudioEditorSpectral {

std::atomic<int64_t> State::lastID{0};

State::State(AudioEditorBuffer original, int64_t generation)
    : id(lastID.fetch_add(1) + 1)
    , original(std::move(original))
    , geometry(this->original.frameCount(), this->original.sampleRate)
    , mask(std::make_shared<Mask>(geometry.columns))
    , generation(generation)
{
}

} // namespace zorv::AudioEditorSpectral
