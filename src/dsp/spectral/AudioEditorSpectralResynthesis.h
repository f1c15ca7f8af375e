#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "dsp/spectral/AudioEditorSpectralGeometry.h"
#include "dsp/spectral/AudioEditorSpectralMask.h"
#include "dsp/spectral/AudioEditorSpectralState.h"

namespace zorv::AudioEditorSpectral {

// `buffer` with the samples that the mask's columns `columns` influence
// recomputed from the state's unedited audio: a short-time Fourier transform
// with Hann windows at a quarter-window hop, per-bin gains interpolated from
// the mask, and overlap-add. Samples covered only by frames whose gains are
// all 1 are the unedited samples exactly; rendering the same columns twice
// gives the same samples.
//
// Returns `buffer` unchanged when it, the state and the mask do not describe
// the same audio (channel count, frame count, columns), or when the range
// (held to the mask's columns) influences no frame. Spread over the cores;
// `maxWorkers` > 0 limits the workers. The mask must not change meanwhile.
AudioEditorBuffer render(const State& state, const Mask& mask, ColumnRange columns, const AudioEditorBuffer& buffer,
                         int maxWorkers = 0);

} // namespace zorv::AudioEditorSpectral
