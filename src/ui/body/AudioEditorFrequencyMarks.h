#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorv::ui {

// Round frequencies on the spectrogram's logarithmic axis (40 Hz at the
// bottom edge, half the sample rate at the top), at least 12 points apart.
struct AudioEditorFrequencyMark {
    std::string label; // "50", "500", "1k", "20k"
    double y = 0.0;    // whole points from the top edge
    friend bool operator==(const AudioEditorFrequencyMark&, const AudioEditorFrequencyMark&) = default;
};

// The marks for a view `height` points high over audio at `sampleRate`, in
// ascending frequency (from the bottom upwards).
std::vector<AudioEditorFrequencyMark> frequencyMarks(int64_t sampleRate, double height);

} // namespace zorv::ui
