#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "platform/numeric/AlignedAllocator.h"
#include "platform/numeric/RealFft.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorv::AudioEditorSpectral {

// The transform of one window length, shared read-only by the workers of an
// analysis or a render: the packed real FFT (output twice the transform,
// Nyquist in imag[0]; forward then inverse scales by 2 N) and its periodic
// Hann window w[k] = 0.5 (1 - cos(2 pi k / size)).
class FFT {
public:
    // size: a power of two the platform FFT accepts (throws otherwise).
    explicit FFT(int64_t size);

    int64_t size() const { return size_; }
    const platform::RealFft& setup() const { return setup_; }
    const std::vector<float>& window() const { return window_; }

private:
    int64_t size_;
    platform::RealFft setup_;
    std::vector<float> window_;
};

// One worker's buffers for transforms of size n, zero at creation. Never
// shared between threads.
struct Scratch {
    // stereoPairs: room for transforming both channels of stereo at once
    // (pairs and pairBins are empty without it).
    explicit Scratch(int64_t n, bool stereoPairs = false);

    int64_t n;
    platform::AlignedFloats frame;      // n
    platform::AlignedFloats frame2;     // n: the right channel, when stereo is windowed in one pass
    platform::AlignedFloats spectrum;   // 2 (n / 2 + 1): bins in the FFT library's own layout
    platform::AlignedFloats bins;       // n / 2 + 1
    platform::AlignedFloats bandValues; // bandCount
    platform::AlignedFloats pairs;      // 2 n or none: both channels of a stereo window, interleaved
    platform::AlignedFloats pairBins;   // 2 n or none: their transform as one complex DFT
};

// frame[k] = the channel's sample start + k times window[k], for the
// window's length; samples outside the audio count as 0.
void windowedFrame(const AudioEditorBuffer& audio, int64_t channel, int64_t start, const std::vector<float>& window,
                   float* frame);

// Both channels of stereo audio windowed in one pass over the interleaved
// samples: left[k], right[k] as windowedFrame gives them for channels 0, 1.
void windowedStereoFrames(const AudioEditorBuffer& audio, int64_t start, const std::vector<float>& window, float* left,
                          float* right);

// Both channels of stereo audio windowed as they lie, interleaved:
// pairs[2k + c] is what windowedFrame gives for channel c at k, for the
// transform of both channels at once (RealFft::forwardPair).
void windowedStereoPairs(const AudioEditorBuffer& audio, int64_t start, const std::vector<float>& window,
                         float* pairs);

} // namespace zorv::AudioEditorSpectral
