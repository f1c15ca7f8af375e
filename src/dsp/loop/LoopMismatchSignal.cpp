/*
 * Measures how well the audio around a loop end continues into the audio around a loop start, for
 * a whole run of ends at once. The windowed squared difference is expanded into start energy - 2 *
 * cross sum + end energy, so that sliding correlations can supply the parts that vary with the
 * end. The constructor prepares what does not depend on the start: the correlation inputs and the
 * end energies under the full triangle. costsInto() then adds one start's window and divides the
 * difference by the total energy, working in thread-local or caller-owned memory and leaving the
 * object unchanged.
 */
#include "dsp/loop/LoopMismatchSignal.h"

#include "dsp/loop/AudioEditorLoopFinder.h"

#include <algorithm>
#include <cmath>

namespace zorv::AudioEditorLoopFinder {

namespace detail {

namespace {

// Below this many ends the plain sliding dot products beat setting up the
// transforms.
constexpr int64_t kFftEnds = 64;

// The triangle centred on the joint: 1 - |j + 0.5 - w| / w.
float triangle(int64_t j, int64_t w)
{
    // With w = 2 the four weights are 0.25, 0.75, 0.75 and 0.25: the half-frame shift keeps them
    // symmetric and above zero.
    return static_cast<float>(1.0 - std::abs(static_cast<double>(j) + 0.5 - static_cast<double>(w)) /
                                        static_cast<double>(w));
}

} // namespace

LoopMismatchSignal::LoopMismatchSignal(std::span<const float> samples, int64_t channels, int64_t firstEnd,
                                       int64_t lastEnd, int64_t w)
    : samples_(samples)
    , channels_(channels)
    , frames_(static_cast<int64_t>(samples.size()) / std::max<int64_t>(1, channels))
    , firstEnd_(firstEnd)
    , lastEnd_(lastEnd)
    , w_(w)
{
    const int64_t ends = lastEnd - firstEnd + 1;
    // Neighbouring windows of 2 * w frames share all but one frame, so 3 ends with w = 2 need 3 +
    // 4 - 1 = 6 frames.
    const int64_t span = ends + 2 * w - 1; // frames firstEnd - w ..< lastEnd + w
    const bool useFft = ends >= kFftEnds;
    std::vector<float> full(static_cast<std::size_t>(2 * w));
    for (int64_t j = 0; j < 2 * w; ++j)
        full[static_cast<std::size_t>(j)] = triangle(j, w);

    perChannel_.reserve(static_cast<std::size_t>(channels));
    for (int64_t c = 0; c < channels; ++c) {
        std::vector<float> values(static_cast<std::size_t>(span));
        std::vector<float> squares(static_cast<std::size_t>(span));
        for (int64_t i = 0; i < span; ++i) {
            // Index i stands for frame firstEnd - w + i, which makes correlation offset 0 the
            // window around firstEnd. Frames outside the file enter as 0.
            const float x = sampleAt(firstEnd - w + i, c);
            values[static_cast<std::size_t>(i)] = x;
            squares[static_cast<std::size_t>(i)] = x * x;
        }
        Channel channel{SlidingCorrelation(std::move(values), 2 * w, useFft),
                        SlidingCorrelation(std::move(squares), 2 * w, useFft), {}};
        channel.fullEnergy.resize(static_cast<std::size_t>(ends));
        // Correlating the squares with the triangle gives each end's windowed energy once, for
        // reuse by every start with a whole window.
        channel.energy.correlate(channel.energy.prepare(full), 0, ends, channel.fullEnergy.data());
        perChannel_.push_back(std::move(channel));
    }
}

float LoopMismatchSignal::sampleAt(int64_t frame, int64_t channel) const
{
    if (frame < 0 || frame >= frames_)
        return 0.0f;
    return samples_[static_cast<std::size_t>(frame * channels_ + channel)];
}

// The window taper around a start: the triangle where its frames lie inside
// the file, 0 where they do not.
std::vector<float> LoopMismatchSignal::taper(int64_t start) const
{
    std::vector<float> t(static_cast<std::size_t>(2 * w_));
    for (int64_t j = 0; j < 2 * w_; ++j) {
        const int64_t frame = start - w_ + j;
        // A zero weight removes the position from both sides, so audio at the end is not compared
        // with frames the start does not have.
        t[static_cast<std::size_t>(j)] = frame >= 0 && frame < frames_ ? triangle(j, w_) : 0.0f;
    }
    return t;
}

std::optional<std::vector<double>> LoopMismatchSignal::costs(int64_t start, int64_t lo, int64_t hi) const
{
    // Clamped before the allocation, so that result[0] belongs to the first end actually covered.
    lo = std::max(lo, firstEnd_);
    hi = std::min(hi, lastEnd_);
    if (hi < lo)
        return std::nullopt;
    std::vector<double> result(static_cast<std::size_t>(hi - lo + 1));
    if (!costsInto(start, lo, hi, result.data()))
        return std::nullopt;
    return result;
}

bool LoopMismatchSignal::costsInto(int64_t start, int64_t lo, int64_t hi, double* out, const PieceFinish& finish) const
{
    // out[0] holds the cost of lo as it stands after this clamp.
    lo = std::max(lo, firstEnd_);
    hi = std::min(hi, lastEnd_);
    if (start < 0 || start >= frames_ || hi < lo)
        return false;
    const int64_t window = 2 * w_;
    const std::vector<float> t = taper(start);
    // The window covers start - w_ ..< start + w_, so a window that finishes exactly at the end of
    // the file is still whole.
    const bool whole = start - w_ >= 0 && start + w_ <= frames_;

    // Start windows first: a silent start needs no correlation at all.
    std::vector<SlidingCorrelation::Template> weighted;
    std::vector<float> startEnergy(static_cast<std::size_t>(channels_), 0.0f);
    double tapered = 0.0;
    for (const float v : t)
        tapered += v;
    double totalEnergy = 0.0;
    std::vector<float> h(static_cast<std::size_t>(window));
    for (int64_t c = 0; c < channels_; ++c) {
        float energy = 0.0f;
        for (int64_t j = 0; j < window; ++j) {
            const float a = sampleAt(start - w_ + j, c);
            // The weight goes into the start side only; the cross sum is weight * a * b, and
            // weighting the end as well would apply it twice.
            h[static_cast<std::size_t>(j)] = t[static_cast<std::size_t>(j)] * a;
            energy += t[static_cast<std::size_t>(j)] * a * a;
        }
        startEnergy[static_cast<std::size_t>(c)] = energy;
        totalEnergy += energy;
        weighted.push_back(perChannel_[static_cast<std::size_t>(c)].signal.prepare(h));
    }
    // The weighted mean square per channel must exceed 1e-6, which is -60 dB. The comparison is
    // negated so that a NaN energy is turned away too.
    if (tapered == 0.0 || !(totalEnergy / (tapered * static_cast<double>(channels_)) > 1e-6))
        return false;
    std::vector<SlidingCorrelation::Template> ownTaper;
    if (!whole) {
        // The shared end energies assume the full triangle; a cut window needs them again under
        // its own taper, or the three parts would not form one squared difference.
        for (const Channel& channel : perChannel_)
            ownTaper.push_back(channel.energy.prepare(t));
    }

    // Piece by piece along the ends, each piece one transform block, so the
    // sums stay in the cache.
    const int64_t piece = perChannel_.front().signal.blockOutputs();
    std::vector<float> difference(static_cast<std::size_t>(piece));
    std::vector<float> sum(static_cast<std::size_t>(piece));
    std::vector<float> cross(static_cast<std::size_t>(piece));
    std::vector<float> ownEnergy(whole ? 0 : static_cast<std::size_t>(piece));
    for (int64_t from = lo; from <= hi;) {
        const int64_t offset = from - firstEnd_;
        // Pieces end at multiples of `piece` counted from firstEnd_, not from lo. With a piece of
        // 100 and a first offset of 250, the first piece stops at offset 300 and holds 50 ends,
        // later ones up to 100. The count therefore never exceeds the scratch buffers.
        const int64_t to = std::min(hi + 1, firstEnd_ + (offset / piece + 1) * piece);
        const int64_t count = to - from;
        for (int64_t c = 0; c < channels_; ++c) {
            const Channel& channel = perChannel_[static_cast<std::size_t>(c)];
            channel.signal.correlate(weighted[static_cast<std::size_t>(c)], offset, count, cross.data());
            const float* endEnergy = channel.fullEnergy.data() + offset;
            if (!whole) {
                channel.energy.correlate(ownTaper[static_cast<std::size_t>(c)], offset, count, ownEnergy.data());
                endEnergy = ownEnergy.data();
            }
            // The first channel stores (0 + x is x), later ones add.
            const float a = startEnergy[static_cast<std::size_t>(c)];
            float* d = difference.data();
            float* e = sum.data();
            const float* x = cross.data();
            if (c == 0) {
                for (int64_t k = 0; k < count; ++k) {
                    // Sum of t * (a - b)^2, multiplied out; identical windows have x equal to both
                    // energies and give 0, inverted ones give twice the total energy.
                    d[k] = a - 2.0f * x[k] + endEnergy[k];
                    e[k] = a + endEnergy[k];
                }
            } else {
                for (int64_t k = 0; k < count; ++k) {
                    d[k] += a - 2.0f * x[k] + endEnergy[k];
                    e[k] += a + endEnergy[k];
                }
            }
        }
        double* costs = out + (from - lo);
        // max(0, D) / max(1e-20, S) as selects on quiet comparisons, which
        // vectorise (std::max would stay a branch).
        for (int64_t k = 0; k < count; ++k) {
            const double d = difference[static_cast<std::size_t>(k)];
            const double e = sum[static_cast<std::size_t>(k)];
            // Rounding in the single-precision sums can take a near-perfect difference slightly
            // below zero, hence the lower limit.
            costs[k] = (std::isgreater(d, 0.0) ? d : 0.0) / (std::isgreater(e, 1e-20) ? e : 1e-20);
        }
        // The callback may rewrite the costs in place, as the coarse search does to turn them into
        // scores; they are not read again here.
        if (finish)
            finish(from, costs, count);
        from = to;
    }
    return true;
}

} // namespace detail

std::optional<std::vector<double>> mismatch(std::span<const float> samples, int64_t channels, int64_t start,
                                            int64_t firstEnd, int64_t lastEnd, int64_t w)
{
    // Checked before construction, because the constructor sizes its vectors from these values and
    // the cost loop needs at least one channel.
    if (channels < 1 || w < 1 || lastEnd < firstEnd)
        return std::nullopt;
    const int64_t frames = static_cast<int64_t>(samples.size()) / channels;
    if (start < 0 || start >= frames)
        return std::nullopt;
    // The signal covers exactly the requested ends, so nothing is clamped and result[i] is the
    // cost of end firstEnd + i. The setup serves this one start; many starts over the same ends
    // are cheaper on a shared LoopMismatchSignal.
    return detail::LoopMismatchSignal(samples, channels, firstEnd, lastEnd, w).costs(start, firstEnd, lastEnd);
}

} // namespace zorv::AudioEditorLoopFinder
