#include "dsp/stretch/AudioEditorOpsStretch.h"
#include "dsp/stretch/DotProduct.h"

#include "dsp/spectral/HannWindow.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zorv::AudioEditorOps {

namespace {

using Channels = std::vector<std::vector<float>>;

// Windows shorter than this cannot hold a waveform worth matching.
constexpr int64_t kSmallestWindow = 16;

struct WsolaShape {
    int64_t window = 0;      // W: 40 ms, even, at most the input
    int64_t hop = 0;         // h = W / 2, the output step
    int64_t radius = 0;      // s: how far (10 ms) a start may move to match
    int64_t lastStart = 0;   // m = N - W
    double analysisHop = 0;  // a: the input step per output hop
};

WsolaShape shapeFor(int64_t inFrames, int64_t outFrames, int64_t rate)
{
    const auto r = static_cast<double>(rate);
    // The cap only matters at rates no audio has (above 26 GHz); it keeps the
    // window's length a valid int.
    const auto fortyMs = std::min(static_cast<int64_t>(0.04 * r), int64_t{1} << 30);
    WsolaShape shape;
    shape.window = std::max(kSmallestWindow, std::min(fortyMs - fortyMs % 2, inFrames));
    shape.hop = shape.window / 2;
    shape.radius = std::max<int64_t>(1, std::min(inFrames / 2, static_cast<int64_t>(0.01 * r)));
    shape.lastStart = inFrames - shape.window;
    shape.analysisHop = static_cast<double>(inFrames) * static_cast<double>(shape.hop) / static_cast<double>(outFrames);
    return shape;
}

// The signal the similarity is measured on: the only channel, or the mean
// of all of them.
std::vector<float> reference(const Channels& channels, int64_t frames)
{
    if (channels.size() == 1)
        return channels.front();
    const float scale = 1.0f / static_cast<float>(channels.size());
    std::vector<float> mean(static_cast<std::size_t>(frames), 0.0f);
    for (const std::vector<float>& channel : channels)
        for (int64_t f = 0; f < frames; ++f)
            mean[static_cast<std::size_t>(f)] += channel[static_cast<std::size_t>(f)];
    for (float& value : mean)
        value *= scale;
    return mean;
}

// Picks, near the nominal start q, the input start whose window looks most
// like the natural continuation of the previous segment (`target`): every
// fourth start first, then every start within 3 of the best of those.
class StartSearch {
public:
    StartSearch(const std::vector<float>& ref, const WsolaShape& shape)
        : ref_(ref.data()), shape_(shape), squares_(runningSquares(ref))
    {
    }

    int64_t bestStart(int64_t q, int64_t targetStart) const
    {
        const int64_t lo = std::max<int64_t>(0, q - shape_.radius);
        const int64_t hi = std::min(shape_.lastStart, q + shape_.radius);
        const float* target = ref_ + targetStart;
        Best best{std::numeric_limits<float>::lowest(), q};
        for (int64_t c = lo; c <= hi; c += 4)
            consider(best, c, target);
        const int64_t coarse = best.start;
        for (int64_t c = std::max(coarse - 3, lo); c <= std::min(coarse + 3, hi); ++c)
            if (c != coarse)
                consider(best, c, target);
        return best.start;
    }

private:
    struct Best {
        float score;
        int64_t start;
    };

    // The sums of squares of the reference up to each frame, so that the
    // energy of any window is one subtraction instead of another pass over
    // it. Kept in double precision, where the subtraction loses nothing a
    // float would keep.
    static std::vector<double> runningSquares(const std::vector<float>& ref)
    {
        std::vector<double> sums(ref.size() + 1, 0.0);
        for (std::size_t i = 0; i < ref.size(); ++i)
            sums[i + 1] = sums[i] + static_cast<double>(ref[i]) * static_cast<double>(ref[i]);
        return sums;
    }

    float windowEnergy(int64_t start) const
    {
        const auto at = static_cast<std::size_t>(start);
        const double energy = squares_[at + static_cast<std::size_t>(shape_.window)] - squares_[at];
        return static_cast<float>(std::max(0.0, energy));
    }

    // The first of equal scores wins.
    void consider(Best& best, int64_t candidate, const float* target) const
    {
        const float dot = detail::dotProduct(ref_ + candidate, target, shape_.window);
        const float score = dot / (std::sqrt(windowEnergy(candidate)) + 1e-9f);
        if (score > best.score)
            best = {score, candidate};
    }

    const float* ref_;
    const WsolaShape& shape_;
    std::vector<double> squares_;
};

class OverlapAdd {
public:
    OverlapAdd(const Channels& input, int64_t outFrames, int64_t window)
        : input_(input),
          weights_(hannWindow(static_cast<int>(window), HannForm::Periodic)),
          output_(input.size(), std::vector<float>(static_cast<std::size_t>(outFrames), 0.0f)),
          weightSum_(static_cast<std::size_t>(outFrames), 0.0f)
    {
    }

    // Adds the window of input frames from `start` at output frame `at`.
    void add(int64_t start, int64_t at)
    {
        const auto outFrames = static_cast<int64_t>(weightSum_.size());
        const int64_t len = std::min(outFrames - at, static_cast<int64_t>(weights_.size()));
        const float* w = weights_.data();
        float* sum = weightSum_.data() + at;
        for (int64_t i = 0; i < len; ++i)
            sum[i] += w[i];
        for (std::size_t c = 0; c < input_.size(); ++c) {
            const float* in = input_[c].data() + start;
            float* out = output_[c].data() + at;
            for (int64_t i = 0; i < len; ++i)
                out[i] += in[i] * w[i];
        }
    }

    // Evens out the frames that fewer windows covered than elsewhere; the
    // first frame, which only a zero weight reaches, is the input's.
    Channels finished() &&
    {
        for (std::size_t f = 0; f < weightSum_.size(); ++f) {
            const float sum = weightSum_[f];
            if (sum > 0.0f && sum < 0.999f)
                for (std::vector<float>& channel : output_)
                    channel[f] /= sum;
        }
        if (!weightSum_.empty() && weightSum_[0] == 0.0f)
            for (std::size_t c = 0; c < output_.size(); ++c)
                output_[c][0] = input_[c][0];
        return std::move(output_);
    }

private:
    const Channels& input_;
    std::vector<float> weights_;
    Channels output_;
    std::vector<float> weightSum_;
};

// For inputs shorter than the smallest window: each channel drawn out or
// squeezed linearly, first frame onto first frame and last onto last.
Channels interpolated(const Channels& channels, int64_t inFrames, int64_t outFrames)
{
    const double step = outFrames > 1 ? static_cast<double>(inFrames - 1) / static_cast<double>(outFrames - 1) : 0.0;
    Channels result(channels.size(), std::vector<float>(static_cast<std::size_t>(outFrames)));
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const std::vector<float>& in = channels[c];
        for (int64_t k = 0; k < outFrames; ++k) {
            const double x = std::min(static_cast<double>(k) * step, static_cast<double>(inFrames - 1));
            const auto i = std::min(static_cast<int64_t>(x), inFrames - 2);
            const auto t = static_cast<float>(x - static_cast<double>(i));
            const float a = in[static_cast<std::size_t>(i)], b = in[static_cast<std::size_t>(i + 1)];
            result[c][static_cast<std::size_t>(k)] = a + (b - a) * t;
        }
    }
    return result;
}

int64_t commonLength(const Channels& channels)
{
    if (channels.empty())
        return 0;
    std::size_t frames = channels.front().size();
    for (const std::vector<float>& channel : channels)
        frames = std::min(frames, channel.size());
    return static_cast<int64_t>(frames);
}

} // namespace

Channels wsola(const Channels& channels, int64_t outFrames, int64_t sampleRate)
{
    // A channel longer than the others is read only as far as they all reach.
    const int64_t frames = commonLength(channels);
    if (outFrames < 1 || frames < 2)
        return Channels(channels.size(), std::vector<float>(static_cast<std::size_t>(std::max<int64_t>(0, outFrames))));
    if (frames < kSmallestWindow)
        return interpolated(channels, frames, outFrames);

    const WsolaShape shape = shapeFor(frames, outFrames, std::max<int64_t>(1, sampleRate));
    const std::vector<float> ref = reference(channels, frames);
    const StartSearch search(ref, shape);
    OverlapAdd overlap(channels, outFrames, shape.window);
    int64_t previous = 0;
    for (int64_t k = 0; k * shape.hop < outFrames; ++k) {
        const int64_t q = std::clamp<int64_t>(std::llround(static_cast<double>(k) * shape.analysisHop), 0,
                                              shape.lastStart);
        const bool continues = k > 0 && previous + shape.hop + shape.window <= frames;
        const int64_t start = continues ? search.bestStart(q, previous + shape.hop) : q;
        overlap.add(start, k * shape.hop);
        previous = start;
    }
    return std::move(overlap).finished();
}

} // namespace zorv::AudioEditorOps
