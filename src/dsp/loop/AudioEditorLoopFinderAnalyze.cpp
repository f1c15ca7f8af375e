#include "dsp/loop/AudioEditorLoopFinder.h"

#include "dsp/loop/LoopFrameSigns.h"
#include "dsp/loop/LoopMismatchSignal.h"
#include "dsp/loop/LoopSearchRegion.h"
#include "platform/threads/Dispatch.h"

#include <algorithm>
#include <cmath>

namespace zorv::AudioEditorLoopFinder {

namespace {

using detail::LoopSearchRegion;

constexpr int kStarts = 64;
constexpr std::size_t kEndsPerStart = 4;
constexpr std::size_t kRefined = 48;
constexpr std::size_t kProposals = 8;

// A pair from the decimated search; `score` ranks it (raw cost plus penalties).
struct CoarseCandidate {
    int64_t start = 0;
    int64_t end = 0;
    double score = 0.0;
};

struct RefinedCandidate {
    Proposal proposal;
    double score = 0.0;
};

// The constants of one search, all derived from the rate and the region.
struct SearchSetup {
    int64_t decimation = 1; // frames per coarse sample (about 11 kHz)
    int64_t window = 8;     // half window at the full rate (10 ms)
    int64_t coarseWindow = 4;
    int64_t spacing = 1;    // closest two ends (or proposals) may lie: 20 ms
};

SearchSetup setupFor(int64_t rate)
{
    SearchSetup setup;
    setup.decimation = rate >= 22050 ? rate / 11025 : 1;
    setup.window = std::max<int64_t>(8, static_cast<int64_t>(0.01 * static_cast<double>(rate)));
    setup.coarseWindow = std::max<int64_t>(4, setup.window / setup.decimation);
    setup.spacing = rate >= 100 ? rate / 50 : 1;
    return setup;
}

// The mono mean of all channels, one sample per `decimation` frames, over the
// frames lo ..< hi.
struct CoarseSignal {
    std::vector<float> samples;
    int64_t lo = 0;
    int64_t decimation = 1;

    int64_t frameOf(int64_t index) const { return index * decimation + lo; }
};

CoarseSignal decimated(const AudioEditorBuffer& buffer, int64_t lo, int64_t hi, int64_t decimation, int workers)
{
    CoarseSignal coarse{std::vector<float>(static_cast<std::size_t>((hi - lo) / decimation)), lo, decimation};
    const int64_t channels = buffer.channels;
    const int64_t perSample = decimation * channels;
    const float scale = 1.0f / static_cast<float>(perSample);
    const float* samples = buffer.samples().data();
    detail::forEachPiece(static_cast<int64_t>(coarse.samples.size()), 1 << 16, workers, [&](int64_t begin, int64_t end) {
        for (int64_t j = begin; j < end; ++j) {
            const float* x = samples + (lo + j * decimation) * channels;
            float sum = 0.0f;
            for (int64_t i = 0; i < perSample; ++i)
                sum += x[i];
            coarse.samples[static_cast<std::size_t>(j)] = sum * scale;
        }
    });
    return coarse;
}

// 64 starts spread over the first half of the possible starts; with zero
// crossings each moves to the nearest rising crossing within a window, and
// a start with none in reach is dropped.
std::vector<int64_t> startFrames(const AudioEditorBuffer& buffer, const LoopSearchRegion& region, int64_t reach,
                                 bool zeroCrossing)
{
    std::vector<int64_t> starts;
    const double span = static_cast<double>(region.searchEnd - region.minLoop - region.searchStart);
    for (int k = 0; k < kStarts; ++k) {
        const int64_t s = region.searchStart + static_cast<int64_t>(k * span * 0.5 / (kStarts - 1));
        if (!zeroCrossing) {
            starts.push_back(s);
        } else if (const std::optional<int64_t> snapped = detail::nearestRisingCrossing(buffer, s, reach)) {
            starts.push_back(*snapped);
        }
    }
    return starts;
}

// The coarse end range of a start (coarse sample indices, inclusive).
struct EndRange {
    int64_t first = 0;
    int64_t last = 0;
    bool isEmpty() const { return first >= last; }
};

EndRange coarseEnds(const LoopSearchRegion& region, const CoarseSignal& coarse, int64_t start)
{
    const int64_t d = coarse.decimation;
    const int64_t ds = (start - coarse.lo) / d;
    const int64_t count = static_cast<int64_t>(coarse.samples.size());
    return {ds + std::max<int64_t>(1, region.minLoop / d), std::min(count - 1, (region.searchEnd - coarse.lo) / d)};
}

// The local minima of the scores along the ends, into minima[0 ..< count];
// returns the count. Branch-free: on real audio about every third end is one,
// which no branch predictor guesses. `minima` only ever grows, so a reused
// one is not cleared again for every start.
std::size_t localMinima(const std::vector<double>& score, std::vector<std::size_t>& minima)
{
    const std::size_t n = score.size();
    if (minima.size() < n)
        minima.resize(n);
    std::size_t count = 0;
    if (n == 1 || (n > 1 && score[1] >= score[0]))
        minima[count++] = 0;
    for (std::size_t j = 1; j + 1 < n; ++j) {
        minima[count] = j;
        count += static_cast<std::size_t>((score[j - 1] >= score[j]) & (score[j + 1] >= score[j]));
    }
    if (n > 1 && score[n - 2] >= score[n - 1])
        minima[count++] = n - 1;
    return count;
}

// The best (at most 4) local minima of one start's coarse scores, no two ends
// closer than the spacing.
std::vector<CoarseCandidate> bestEnds(const LoopSearchRegion& region, const CoarseSignal& coarse,
                                      const detail::LoopMismatchSignal& signal, int64_t start, int64_t spacing)
{
    const EndRange ends = coarseEnds(region, coarse, start);
    if (ends.isEmpty())
        return {};
    // Per-thread scratch: a start scores hundreds of thousands of ends.
    thread_local std::vector<double> score;
    thread_local std::vector<std::size_t> minima;
    score.resize(static_cast<std::size_t>(ends.last - ends.first + 1));
    // Costs become scores piece by piece, while each piece is in the cache.
    const auto toScores = [&](int64_t first, double* scores, int64_t count) {
        region.scoreEnds(start, coarse.frameOf(first), coarse.decimation, scores, count);
    };
    if (!signal.costsInto((start - coarse.lo) / coarse.decimation, ends.first, ends.last, score.data(), toScores))
        return {};

    // The minima in order of score (ties in order of position), taken from a
    // heap until four are kept: the same as a stable sort, without sorting
    // them all.
    const auto found = static_cast<std::ptrdiff_t>(localMinima(score, minima));
    const auto worse = [&](std::size_t a, std::size_t b) {
        return score[a] > score[b] || (score[a] == score[b] && a > b);
    };
    std::make_heap(minima.begin(), minima.begin() + found, worse);
    std::vector<CoarseCandidate> kept;
    for (auto last = minima.begin() + found; last != minima.begin() && kept.size() < kEndsPerStart; --last) {
        std::pop_heap(minima.begin(), last, worse);
        const std::size_t i = *(last - 1);
        const int64_t end = coarse.frameOf(ends.first + static_cast<int64_t>(i));
        const bool crowded = std::any_of(kept.begin(), kept.end(),
                                         [&](const CoarseCandidate& k) { return std::abs(k.end - end) < spacing; });
        if (!crowded)
            kept.push_back({start, end, score[i]});
    }
    return kept;
}

// Every start's best ends, in start order; the starts run in parallel, each
// writing only its own slot.
std::vector<CoarseCandidate> coarseSearch(const AudioEditorBuffer& buffer, const LoopSearchRegion& region,
                                          const SearchSetup& setup, bool zeroCrossing, int workers)
{
    const std::vector<int64_t> starts = startFrames(buffer, region, setup.window, zeroCrossing);
    const int64_t lo = std::max<int64_t>(0, region.searchStart - 2 * setup.window);
    const int64_t hi = std::min(buffer.frameCount(), region.searchEnd + 2 * setup.window);
    const CoarseSignal coarse = decimated(buffer, lo, hi, setup.decimation, workers);

    // One correlation signal serves every start: it covers the ends of the
    // earliest start through the common last end.
    int64_t firstEnd = INT64_MAX;
    int64_t lastEnd = INT64_MIN;
    for (const int64_t s : starts) {
        const EndRange ends = coarseEnds(region, coarse, s);
        if (!ends.isEmpty()) {
            firstEnd = std::min(firstEnd, ends.first);
            lastEnd = std::max(lastEnd, ends.last);
        }
    }
    if (firstEnd > lastEnd)
        return {};
    const detail::LoopMismatchSignal signal(coarse.samples, 1, firstEnd, lastEnd, setup.coarseWindow);
    std::vector<std::vector<CoarseCandidate>> perStart(starts.size());
    const auto search = [&](std::size_t i) {
        perStart[i] = bestEnds(region, coarse, signal, starts[i], setup.spacing);
    };
    if (workers == 1) {
        for (std::size_t i = 0; i < starts.size(); ++i)
            search(i);
    } else {
        platform::concurrentPerform(starts.size(), search);
    }
    std::vector<CoarseCandidate> all;
    for (const std::vector<CoarseCandidate>& list : perStart)
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

// The best end at the full rate within `radius` frames of the coarse end;
// with zero crossings only ends at a sign change qualify.
std::optional<RefinedCandidate> refined(const AudioEditorBuffer& buffer, const LoopSearchRegion& region,
                                        const CoarseCandidate& pair, int64_t window, int64_t radius,
                                        bool zeroCrossing)
{
    const int64_t frames = buffer.frameCount();
    const int64_t first = std::max(pair.end - radius, pair.start + 1);
    const int64_t last = std::min(frames, pair.end + radius);
    if (first > last)
        return std::nullopt;
    const std::optional<std::vector<double>> costs =
        mismatch(buffer.samples(), buffer.channels, pair.start, first, last, window);
    if (!costs)
        return std::nullopt;
    std::optional<int64_t> best;
    double bestCost = 0.0;
    for (int64_t e = first; e <= last; ++e) {
        if (zeroCrossing && !detail::isSignChange(buffer, e))
            continue;
        const double cost = (*costs)[static_cast<std::size_t>(e - first)];
        if (!best || cost < bestCost) {
            best = e;
            bestCost = cost;
        }
    }
    if (!best)
        return std::nullopt;
    return RefinedCandidate{{{pair.start, *best}, std::max(0.0, 1.0 - bestCost)},
                            region.score(pair.start, *best, bestCost)};
}

// Best first; a proposal within the spacing of a better one at both ends is
// dropped; at most 8.
std::vector<Proposal> ranked(std::vector<RefinedCandidate> candidates, int64_t spacing)
{
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const RefinedCandidate& a, const RefinedCandidate& b) { return a.score < b.score; });
    std::vector<Proposal> kept;
    for (const RefinedCandidate& c : candidates) {
        const FrameRange loop = c.proposal.loop;
        const bool duplicate = std::any_of(kept.begin(), kept.end(), [&](const Proposal& k) {
            return std::abs(k.loop.lower - loop.lower) < spacing && std::abs(k.loop.upper - loop.upper) < spacing;
        });
        if (duplicate)
            continue;
        kept.push_back(c.proposal);
        if (kept.size() == kProposals)
            break;
    }
    return kept;
}

} // namespace

std::vector<Proposal> analyze(const AudioEditorBuffer& buffer, bool zeroCrossing)
{
    return analyze(buffer, zeroCrossing, 0);
}

std::vector<Proposal> analyze(const AudioEditorBuffer& buffer, bool zeroCrossing, int workers)
{
    const std::optional<LoopSearchRegion> region = LoopSearchRegion::find(buffer, workers);
    if (!region)
        return {};
    const SearchSetup setup = setupFor(buffer.sampleRate);

    std::vector<CoarseCandidate> coarse = coarseSearch(buffer, *region, setup, zeroCrossing, workers);
    std::stable_sort(coarse.begin(), coarse.end(),
                     [](const CoarseCandidate& a, const CoarseCandidate& b) { return a.score < b.score; });
    coarse.resize(std::min(coarse.size(), kRefined));

    const int64_t radius = zeroCrossing ? setup.window / 2 : 2 * setup.decimation + 2;
    std::vector<RefinedCandidate> candidates;
    for (const CoarseCandidate& pair : coarse) {
        if (std::optional<RefinedCandidate> r = refined(buffer, *region, pair, setup.window, radius, zeroCrossing))
            candidates.push_back(*r);
    }
    return ranked(std::move(candidates), setup.spacing);
}

} // namespace zorv::AudioEditorLoopFinder
