#pragma once

#include "dsp/spectral/AudioEditorSpectralState.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zorv::AudioEditorSpectral {

// The spectrogram of a state's unedited audio as byte levels: band b of
// column c at c * bandCount + b; 0 means -120 dB or less, 255 means 0 dB or
// more (a full-scale sine). Immutable, tied to its state by stateID.
class Analysis {
public:
    Analysis(int64_t stateID, int64_t columns, std::vector<uint8_t> levels);

    int64_t stateID() const { return stateID_; }
    int64_t columns() const { return columns_; }
    const std::vector<uint8_t>& levels() const { return levels_; }
    uint8_t level(int64_t column, int band) const { return levels_[static_cast<std::size_t>(column * bandCount + band)]; }

private:
    int64_t stateID_;
    int64_t columns_;
    std::vector<uint8_t> levels_;
};

// Analyses the state's audio (the mask is never applied), spread over the
// cores; blocks until done, so call it on a background thread. `maxWorkers`
// > 0 limits the workers (1 runs on the calling thread alone). Reads the
// state's audio only; the mask may be painted meanwhile.
std::shared_ptr<const Analysis> analyze(const State& state, int maxWorkers = 0);

} // namespace zorv::AudioEditorSpectral
