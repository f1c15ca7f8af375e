#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/buffer/FrameRange.h"

#include <cstdint>
#include <vector>

// Time stretch and pitch shift of a frame range, in one step.
//
// Both stretches replace the range with max(1, round(time * n)) frames, where
// n is the range's frame count and time the time percent clamped to
// 25 ... 400 and divided by 100; the rest of the buffer, the channel count and
// the rate stay as they are. A range of fewer than 2 frames, or no change of
// length and pitch, returns the buffer itself. A range reaching outside the
// buffer is cut to it first.
namespace zorv::AudioEditorOps {

// 2^((cents / 100 + semitones) / 12), semitones clamped to -12 ... 12 and
// cents to -100 ... 100 (StretchPlan.cpp, beside the start both stretches share).
double stretchPitchRatio(int64_t semitones, int64_t cents);

// The clean stretch (AudioEditorOpsCleanStretch.cpp): every channel is
// resampled band-limited by the pitch ratio (on its own core), then brought
// to the new length by wsola.
AudioEditorBuffer cleanStretched(const AudioEditorBuffer& buffer, FrameRange range, int64_t timePercent,
                                 int64_t semitones, int64_t cents);

// Waveform-similarity overlap-add (AudioEditorOpsWsola.cpp): the planar
// channels (all as long as the first) brought to exactly `outFrames` frames
// each without changing their pitch. Fewer than 2 input frames give silence.
// An input shorter than the smallest window (16 frames) is too short for a
// waveform to be matched: it is interpolated linearly to the new length.
std::vector<std::vector<float>> wsola(const std::vector<std::vector<float>>& channels, int64_t outFrames,
                                      int64_t sampleRate);

// The cycle stretch (AudioEditorOpsCycleStretch.cpp): cycles of `cycle`
// frames (clamped to 50 ... 8000, at most the range), each read at the pitch
// ratio, laid at a fixed output step with short linear crossfades, so that
// cycles repeat when the sound gets longer and are skipped when it gets
// shorter.
AudioEditorBuffer timeStretched(const AudioEditorBuffer& buffer, FrameRange range, int64_t timePercent,
                                int64_t cycle, int64_t semitones, int64_t cents);

// The cycle length for timeStretched (AudioEditorOpsAutoCycle.cpp): the whole
// number of periods nearest to 1000 frames of the first 200 ms of the range,
// within 50 ... 8000; 1000 when no clear period between 1 and 25 ms is found.
int64_t autoCycle(const AudioEditorBuffer& buffer, FrameRange range);

} // namespace zorv::AudioEditorOps
