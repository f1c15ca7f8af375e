#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/buffer/FrameRange.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Proposes sustain loops for a sound: pairs of a loop start and end where
// playback can jump from the end back to the start without an audible seam.
//
// The search finds the loud part of the sound from 10 ms block levels, tries
// 64 starts in its first half against every end on a copy decimated to about
// 11 kHz (keeping the 4 best local minima per start), refines the 48 best
// pairs at the full rate around their ends, and ranks the results by their
// mismatch plus penalties for level jumps and short loops.
namespace zorv::AudioEditorLoopFinder {

struct Proposal {
    // Start inclusive, end exclusive: after frame end - 1 playback continues
    // at frame start.
    FrameRange loop;
    // 0 ... 1, 1 for a perfect joint.
    double match = 0.0;

    bool operator==(const Proposal&) const = default;
};

// At most 8 proposals, best first; none when the sound is too short or too
// quiet. With `zeroCrossing`, starts sit on rising zero crossings of the
// frame sum and ends on a crossing either way. Spreads the coarse search over
// the cores; safe to call on a background thread with a buffer copy.
std::vector<Proposal> analyze(const AudioEditorBuffer& buffer, bool zeroCrossing);

// The same search on at most `workers` threads: 0 for every core, 1 for the
// calling thread alone (for measuring one core).
std::vector<Proposal> analyze(const AudioEditorBuffer& buffer, bool zeroCrossing, int workers);

// The frame of the count-th sign change of the frame sum (negative versus
// zero or positive) walking from `frame` in the direction's sign (the
// starting frame itself is never tested): the farthest found when there are
// fewer, nothing when there is none, the direction is 0 or the buffer has
// fewer than 2 frames. A frame f is a sign change when frames f - 1 and f
// differ in sign.
std::optional<int64_t> zeroCrossing(const AudioEditorBuffer& buffer, int64_t frame, int64_t direction, int64_t count);

// How badly the audio around the ends firstEnd ... lastEnd (inclusive)
// matches the audio around `start`, one cost per end: the triangle-windowed
// (half width w) squared difference over the windowed energy of both, 0 for
// identical audio, about 1 for unrelated audio, up to 2 for inverted audio.
// Samples outside the file count as 0. Nothing for invalid arguments or when
// the audio around the start is silent.
std::optional<std::vector<double>> mismatch(std::span<const float> samples, int64_t channels, int64_t start,
                                            int64_t firstEnd, int64_t lastEnd, int64_t w);

} // namespace zorv::AudioEditorLoopFinder
