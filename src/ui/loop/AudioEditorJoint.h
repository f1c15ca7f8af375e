#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/buffer/FrameRange.h"

#include <cstdint>
#include <optional>

namespace zorv {

class AudioEditorModel;

// The audio around the point where looped playback wraps from the loop's end
// back to its start, as the joint view shows it: `buffer` holds the last
// `half` frames of the loop as heard (crossfade applied) followed by its first
// `half` frames; `original` the same stretch without the crossfade (only when
// there is one); `continuation` what the file holds beyond each loop point
// (the `half` frames before the start, then the `half` frames after the end).
// Frames outside the file are silence. The joint owns its samples, so later
// edits of the model do not reach it.
struct AudioEditorJoint {
    AudioEditorBuffer buffer;
    std::optional<AudioEditorBuffer> original;
    AudioEditorBuffer continuation;
    int64_t half = 0;
    int64_t fade = 0;
    // Changes whenever the audio, the loop, the crossfade length or shape or
    // the half width does; drawings compare it instead of the samples.
    int64_t generation = 0;

    // Everything a joint is built from.
    struct Inputs {
        AudioEditorBuffer audio;
        FrameRange loop;         // the shown loop L ..< U
        int64_t fade = 0;        // crossfade frames (at most L and U − L)
        double halfSeconds = 0.01;
        bool equalPower = false; // sine and cosine instead of linear gains
        int64_t audioGeneration = 0;
    };

    // The fewest frames shown on each side of the joint.
    static constexpr int64_t minHalf = 4;
    // The most: a second at 4 MHz, far beyond the view's 1 s limit at any real rate.
    static constexpr int64_t maxHalf = int64_t{1} << 22;

    // The joint of the model's shown loop; none when there is no shown loop
    // (an empty buffer). Reads buffer, shownLoop, loopCrossfadeFrames,
    // jointHalfSeconds, loopCrossfadeEqualPower and generation, each through
    // observation, so a view building it follows all of them.
    static std::optional<AudioEditorJoint> make(const AudioEditorModel& model);
    static AudioEditorJoint build(const Inputs& inputs);

    // max(4, sampleRate × halfSeconds truncated), at most maxHalf.
    static int64_t halfFrames(int64_t sampleRate, double halfSeconds);
    // The crossfade gains (fade in, fade out) of the k-th of `fade` frames.
    struct Gains {
        float in = 0.0f;
        float out = 1.0f;
    };
    static Gains crossfadeGains(int64_t k, int64_t fade, bool equalPower);
};

} // namespace zorv
