// The per-frame chain of the equaliser: how frames pass the running sections.
#include "dsp/eq/EqProcessor.h"

#include <algorithm>

namespace zorv {

namespace {

// Frames filtered per channel before moving to the next channel: long
// enough to make loading the chain's state rare, short enough that the
// block of interleaved samples stays in the cache for the other channels.
constexpr int64_t blockFrames = 1024;

struct InterleavedIo {
    float* data;
    int64_t stride;
    int64_t channels;
    float& at(int64_t channel, int64_t frame) const { return data[frame * stride + channel]; }
};

struct PlanarIo {
    float* const* buffers;
    int64_t channels;
    float& at(int64_t channel, int64_t frame) const { return buffers[channel][frame]; }
};

} // namespace

// One section of one channel, copied out for a run of frames.
struct EqProcessor::Stage {
    EqBiquad k;
    double s1 = 0;
    double s2 = 0;

    // Transposed direct form II.
    double tick(double x)
    {
        const double y = k.b0 * x + s1;
        s1 = k.b1 * x - k.a1 * y + s2;
        s2 = k.b2 * x - k.a2 * y;
        return y;
    }
};

// The running sections of one channel in chain order: the low cut's and
// the bands' in series, then the high cut blended in by its mix.
struct EqProcessor::Chain {
    std::array<Stage, 7> serial;
    std::array<int64_t, 7> sections{}; // the section index of each serial stage
    int64_t serialCount = 0;
    std::array<Stage, 2> cut;
    bool highCut = false;
    double mix = 0;

    double filter(double x)
    {
        for (int64_t i = 0; i < serialCount; ++i)
            x = serial[i].tick(x);
        if (highCut) {
            const double y = cut[1].tick(cut[0].tick(x));
            x = mix >= 1 ? y : x + (y - x) * mix;
        }
        return x;
    }
};

void EqProcessor::process(float* interleaved, int64_t frames)
{
    run(InterleavedIo{interleaved, channels_, channels_}, frames);
}

void EqProcessor::processPlanar(float* const* buffers, int64_t bufferCount, int64_t frames)
{
    run(PlanarIo{buffers, std::clamp<int64_t>(bufferCount, 0, channels_)}, frames);
}

// A glide step runs before the first frame after construction or reset() and
// then every 16 frames, counted across calls. Between two steps nothing
// changes, so the frames between them are filtered as one run; once no step
// would change anything (isSettled) the rest of the call is one run.
template <typename Io>
void EqProcessor::run(Io io, int64_t frames)
{
    int64_t done = 0;
    while (done < frames) {
        if (counter_ < 1) {
            advance();
            counter_ = glideInterval;
        }
        int64_t n = std::min(counter_, frames - done);
        if (isSettled() && n < frames - done) {
            n = frames - done;
            const int64_t beyond = n - counter_; // frames past the next step
            counter_ = (glideInterval - beyond % glideInterval) % glideInterval;
        } else {
            counter_ -= n;
        }
        if (isActive())
            filterRun(io, done, n);
        done += n;
    }
}

// Frame by frame through the whole chain: a frame's trip down the sections
// does not wait for the next frame's, so the processor overlaps the sections
// instead of waiting out each one's feedback in turn.
template <typename Io>
void EqProcessor::filterRun(Io io, int64_t start, int64_t frames)
{
    const bool gain = outGainDb_ != 0;
    for (int64_t off = 0; off < frames; off += blockFrames) {
        const int64_t m = std::min(blockFrames, frames - off);
        const int64_t first = start + off;
        for (int64_t c = 0; c < io.channels; ++c) {
            Chain chain = loadChain(c);
            for (int64_t j = 0; j < m; ++j) {
                float& sample = io.at(c, first + j);
                float y = static_cast<float>(chain.filter(sample));
                if (gain)
                    y *= outGain_;
                sample = y;
            }
            storeChain(c, chain);
        }
    }
}

EqProcessor::Chain EqProcessor::loadChain(int64_t channel) const
{
    Chain chain;
    auto add = [&](int64_t section) {
        const double* s = &state_[(section * channels_ + channel) * 2];
        chain.sections[chain.serialCount] = section;
        chain.serial[chain.serialCount++] = {coefficients_[section], s[0], s[1]};
    };
    if (lowCut_.running) {
        for (int64_t k = 0; k < 3; ++k)
            add(k);
    }
    for (int64_t i = 0; i < 4; ++i) {
        if (bands_[i].running)
            add(3 + i);
    }
    chain.highCut = highCut_.running;
    chain.mix = highCut_.mix;
    for (int64_t k = 0; k < 2 && chain.highCut; ++k) {
        const double* s = &state_[((7 + k) * channels_ + channel) * 2];
        chain.cut[k] = {coefficients_[7 + k], s[0], s[1]};
    }
    return chain;
}

void EqProcessor::storeChain(int64_t channel, const Chain& chain)
{
    auto store = [&](int64_t section, const Stage& stage) {
        double* s = &state_[(section * channels_ + channel) * 2];
        s[0] = stage.s1;
        s[1] = stage.s2;
    };
    for (int64_t i = 0; i < chain.serialCount; ++i)
        store(chain.sections[i], chain.serial[i]);
    for (int64_t k = 0; k < 2 && chain.highCut; ++k)
        store(7 + k, chain.cut[k]);
}

} // namespace zorv
