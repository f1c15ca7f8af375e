#include "dsp/stretch/AudioEditorOpsStretch.h"
#include "dsp/ops/RangeRewrite.h"

#include <algorithm>
#include <cmath>

namespace zorv::AudioEditorOps {

namespace {

constexpr int64_t kNoCycleFound = 1000;

// The per-frame mean of the channels over `frames` frames from the range start.
std::vector<float> monoMean(const AudioEditorBuffer& buffer, int64_t lower, int64_t frames)
{
    const int64_t channels = buffer.channels;
    const float* in = buffer.samples().data() + lower * channels;
    const auto count = static_cast<float>(channels);
    std::vector<float> x(static_cast<std::size_t>(frames));
    for (int64_t f = 0; f < frames; ++f) {
        float sum = 0.0f;
        for (int64_t c = 0; c < channels; ++c)
            sum += in[f * channels + c];
        x[static_cast<std::size_t>(f)] = sum / count;
    }
    return x;
}

double sumOfProducts(const std::vector<float>& x, int64_t lag)
{
    double sum = 0.0;
    const auto n = static_cast<int64_t>(x.size());
    for (int64_t i = 0; i + lag < n; ++i)
        sum += static_cast<double>(x[static_cast<std::size_t>(i)] * x[static_cast<std::size_t>(i + lag)]);
    return sum;
}

// The first lag strictly inside the searched ones where the normalised
// autocorrelation peaks at 90 % of its best or more; 0 when there is none.
int64_t period(const std::vector<double>& r, int64_t minLag, double best)
{
    for (std::size_t i = 1; i + 1 < r.size(); ++i)
        if (r[i] >= 0.9 * best && r[i] >= r[i - 1] && r[i] >= r[i + 1])
            return minLag + static_cast<int64_t>(i);
    return 0;
}

} // namespace

int64_t autoCycle(const AudioEditorBuffer& buffer, FrameRange range)
{
    const FrameRange r = detail::withinBuffer(buffer, range);
    const auto rate = static_cast<double>(std::max<int64_t>(1, buffer.sampleRate));
    const int64_t frames = std::min(r.count(), static_cast<int64_t>(0.2 * rate));
    const int64_t minLag = std::max<int64_t>(8, static_cast<int64_t>(rate / 1000.0));
    const int64_t maxLag = std::min(frames / 2, static_cast<int64_t>(rate / 40.0));
    if (minLag >= maxLag)
        return kNoCycleFound;

    const std::vector<float> x = monoMean(buffer, r.lower, frames);
    const double energy = sumOfProducts(x, 0);
    if (!(energy > 1e-9))
        return kNoCycleFound;

    // Normalised so that a lag of exactly one period scores about 1 however
    // few products overlap.
    const auto n = static_cast<double>(frames);
    std::vector<double> correlation;
    double best = 0.0;
    for (int64_t lag = minLag; lag <= maxLag; ++lag) {
        const double value = sumOfProducts(x, lag) / energy * n / (n - static_cast<double>(lag));
        correlation.push_back(value);
        best = std::max(best, value);
    }
    if (!(best > 0.3) || maxLag == minLag + 1)
        return kNoCycleFound;
    const int64_t p = period(correlation, minLag, best);
    if (p == 0)
        return kNoCycleFound;
    return std::clamp<int64_t>(p * std::max<int64_t>(1, std::llround(1000.0 / static_cast<double>(p))), 50, 8000);
}

} // namespace zorv::AudioEditorOps
