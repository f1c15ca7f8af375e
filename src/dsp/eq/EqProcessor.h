#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/buffer/Decibel.h"
#include "audio/buffer/FrameRange.h"
#include "dsp/eq/EqBiquad.h"
#include "dsp/eq/EqSettings.h"
#include "dsp/eq/EqTargets.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zorv {

// The equaliser that is heard: per channel a chain of nine second-order
// sections (three for the low cut, one per band, two for the high cut) and the
// output gain, with filter state that persists from call to call.
//
// Parameters never jump while sound passes: every 16 frames a glide step moves
// each one a share of the way to its target (a 5 ms time constant) and
// redesigns only the sections that moved. Sections with nothing to do are
// bypassed, and the whole chain is skipped while nothing is active.
//
// Real-time safe: all memory is taken by the constructor; setTargets(),
// reset() and processing allocate nothing, take no lock and make no system
// call. One thread at a time uses a processor.
class EqProcessor {
public:
    // A rate of 1000 Hz or less designs for 44100 Hz; at least one channel.
    EqProcessor(double sampleRate, int64_t channels);
    EqProcessor(const EqProcessor&) = delete;
    EqProcessor& operator=(const EqProcessor&) = delete;

    int64_t channels() const { return channels_; }
    double sampleRate() const { return sampleRate_; }

    // Sets every target. What cannot be heard at the moment (a band at 0 dB,
    // a high cut faded out) takes its new value at once; the rest glides.
    void setTargets(const EqTargets& targets);
    // Every value takes its target now, the needed sections are designed and
    // the filter state is cleared: a processor starts at its targets.
    void reset();
    // Anything to do: some output gain, a cut or band running or heading
    // somewhere. While false, processing leaves samples bit-identical.
    bool isActive() const;

    // Filters `frames` frames of interleaved samples (channels() per frame) in place.
    void process(float* interleaved, int64_t frames);
    // The same chain and glide steps over separate channel buffers: buffer c
    // is filtered as channel c, for c below both `bufferCount` and channels().
    // For the playback render path, which calls it only while isActive().
    void processPlanar(float* const* buffers, int64_t bufferCount, int64_t frames);

    // `buffer` with the frames of `range` (clamped into it) equalised by
    // `settings`; unchanged when the range is empty or the settings transparent.
    // Up to half a second before the range is run through the filters first
    // and thrown away, so the range does not start with a filter transient.
    // The samples are copied only when another buffer shares them: a caller
    // that moves its buffer in has it equalised in place.
    static AudioEditorBuffer applied(AudioEditorBuffer buffer, FrameRange range, const EqSettings& settings);

private:
    struct Cut {
        double freqLog = 0; // ln of the corner frequency
        double targetFreqLog = 0;
        double mix = 0; // share of the filtered signal (high cut only)
        double targetMix = 0;
        bool running = false;
    };
    struct Band {
        double freqLog = 0;
        double qLog = 0;
        double gainDb = 0;
        double targetFreqLog = 0;
        double targetQLog = 0;
        double targetGainDb = 0;
        bool running = false;
    };
    static constexpr int64_t sectionCount = 9;
    static constexpr int64_t glideInterval = 16;
    // The switched-off low cut rests at 5 Hz; the high cut is designed within
    // 20 Hz ... 20 kHz. Natural logarithms.
    static constexpr double lowCutRestLog = 1.6094379124341003; // ln 5
    static constexpr double logFreqMin = 2.995732273553991;     // ln 20
    static constexpr double logFreqMax = 9.903487552536127;     // ln 20000

    static float linearGain(double db) { return static_cast<float>(dbToGain(db)); }

    struct Stage;
    struct Chain; // the running sections of one channel, copied out for a run

    template <typename Io>
    void run(Io io, int64_t frames);
    template <typename Io>
    void filterRun(Io io, int64_t start, int64_t frames);
    Chain loadChain(int64_t channel) const;
    void storeChain(int64_t channel, const Chain& chain);

    void advance();
    bool isSettled() const;
    void glideLowCut();
    void glideBand(int64_t index);
    void glideHighCut();
    void rebuildLowCut();
    void rebuildHighCut();
    void rebuildBand(int64_t index);
    void clearState(int64_t firstSection, int64_t endSection);

    int64_t channels_;
    double sampleRate_;
    double smoothK_;
    std::array<EqBiquad, sectionCount> coefficients_{};
    // (s1, s2) of section k, channel c at (k * channels + c) * 2.
    std::vector<double> state_;
    std::array<Band, 4> bands_{};
    Cut lowCut_;
    Cut highCut_;
    double outGainDb_ = 0;
    double targetOutGainDb_ = 0;
    float outGain_ = 1;
    int64_t counter_ = 0; // frames until the next glide step
};

} // namespace zorv
