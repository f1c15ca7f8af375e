#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/buffer/AudioEditorPeaks.h"
#include "audio/buffer/FrameRange.h"
#include "dsp/slicer/AudioEditorSlicerEnergy.h"
#include "dsp/slicer/AudioEditorSlicerMode.h"

#include <array>
#include <cstdint>
#include <vector>

// Cuts a sound into slices: half-open frame ranges, sorted by start, that
// never overlap (grid slices of at most 100 % length aside). One detector per
// mode: transients (slices from detected onsets with pre-roll and a tail that
// ends where the level has fallen), strip silence (the sounding regions above
// a threshold, short gaps merged) and grid (equal divisions). All functions
// are pure.
namespace zorv::AudioEditorSlicer {

// The grid divisions the editor offers.
inline constexpr std::array<int64_t, 6> divisionChoices = {2, 4, 8, 16, 32, 64};

// The sounding regions whose level reaches `thresholdDb` (a sample amplitude
// in dB), gaps shorter than `minSilenceMs` merged, each with 5 ms before and
// up to 30 ms after it. `peaks` are the buffer's own; peaks of another
// buffer (a different channel or block count) give no slices.
std::vector<FrameRange> detect(const AudioEditorBuffer& buffer, const AudioEditorPeaks& peaks, double thresholdDb,
                               int64_t minSilenceMs);

// Slices from the onsets where the level rises quickly over its background.
// `energy` must be the buffer's own (Energy(buffer)); any other gives no
// slices. Sensitivity 0 ... 100 sets the rise needed from 30 dB down to 3 dB;
// the pre-roll (ms) starts each slice early; a slice ends where the level has
// fallen `tailDb` (negative) below its attack, and keeps lengthPercent of that.
std::vector<FrameRange> transients(const AudioEditorBuffer& buffer, const Energy& energy, int64_t sensitivity,
                                   int64_t preRollMs, int64_t tailDb, int64_t lengthPercent);

// `parts` equal divisions of frameCount frames (at most one per frame),
// moved by `offset` frames, each lengthPercent (0 ... 100) of its division
// long. Starts pushed together at the ends by the offset give no slice.
std::vector<FrameRange> grid(int64_t frameCount, int64_t parts, int64_t offset, int64_t lengthPercent);

} // namespace zorv::AudioEditorSlicer
