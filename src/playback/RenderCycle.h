#pragma once

#include "playback/RenderShared.h"

#include <cstdint>

namespace zorv {

// One render cycle of the playback engine, on the audio thread: fills `frames`
// frames of `outChannels` interleaved channels from the render state.
//
// Real-time safe: it only try-locks, never allocates, frees, logs or waits.
// When the state lock is busy the cycle is silence and nothing advances (the
// cycle's audio is dropped, not delayed); when nothing plays it is silence.
void renderCycle(RenderShared& shared, float* out, int64_t frames, int64_t outChannels);

} // namespace zorv
