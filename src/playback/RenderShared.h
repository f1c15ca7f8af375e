#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "dsp/eq/EqProcessor.h"
#include "dsp/eq/EqTargets.h"
#include "platform/threads/UnfairLock.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace zorv {

// What the render callback plays: the value inside RenderShared's state lock.
// Only the main thread replaces `samples` and `eq`, so the audio thread never
// releases memory: it reads the samples and runs the processor in place.
struct RenderState {
    AudioEditorBuffer samples;   // interleaved, shared with the document (not copied)
    int64_t channels = 1;        // channel count of `samples`
    int64_t lower = 0, upper = 0; // the half-open frame range played
    int64_t position = 0;        // the next frame to play
    bool loop = false;           // wrap from upper to lower
    bool playing = false;        // the render produces sound
    int64_t crossfade = 0;       // loop crossfade length in frames
    bool equalPower = false;     // sine/cosine crossfade, else linear
    int64_t fadeIn = 0, fadeOut = 0;
    std::unique_ptr<EqProcessor> eq; // the processor of this play
    bool eqTap = false;          // feed the analyser rings
    float peakCarry = 0;         // a peak the peak lock was too busy to take
};

// Everything the render thread touches, shared by the engine (main thread)
// and the render callback (the sound server's thread). The audio thread only
// try-locks; the main thread takes each lock briefly and never two at once.
struct RenderShared {
    static constexpr int64_t ringSize = 16384;
    static constexpr int64_t ringMask = ringSize - 1;

    platform::UnfairLock stateLock;
    RenderState state;

    // Written by the render thread after every cycle, read by the main thread.
    std::atomic<int64_t> position{0}; // the next frame the render will play
    std::atomic<int64_t> finished{0}; // 1 once a one-shot play reached its end

    platform::UnfairLock eqPendingLock;
    std::optional<EqTargets> eqPending; // targets the render thread has not taken yet

    platform::UnfairLock peakLock;
    float peak = 0; // highest absolute output level since the main thread last took it

    // The analyser tap: mono (l + r) / 2 before and after the equaliser.
    // Relaxed atomics: a reader may mix two cycles, which only the display sees.
    std::array<std::atomic<float>, ringSize> analyzerIn{};
    std::array<std::atomic<float>, ringSize> analyzerOut{};
    std::atomic<int64_t> analyzerWrite{0}; // samples written so far; next slot is analyzerWrite & ringMask
};

} // namespace zorv
