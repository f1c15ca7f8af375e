/*
 * Decides which part of a sound is worth searching for loops and ranks loop candidates inside it.
 * find() turns the buffer into block levels in dB, picks the start and end of the region from
 * thresholds relative to the loudest block, and keeps a smoothed copy of the levels. Scoring then
 * adds penalties to a mismatch cost, looking up the smoothed levels at both ends of the loop.
 * score() handles one pair and scoreEnds() a row of evenly spaced ends; both must use the same
 * arithmetic, since their results are meant to agree exactly.
 */
#include "dsp/loop/LoopSearchRegion.h"

#include "dsp/ops/ParallelChunks.h"

#include <algorithm>
#include <cmath>

namespace zorv::AudioEditorLoopFinder::detail {

namespace {

// Eight running partial sums let the compiler keep them in one vector
// register; the block total is taken in double precision.
double sumOfSquares(const float* x, int64_t count)
{
    constexpr int lanes = 8;
    float partial[lanes] = {};
    int64_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        for (int j = 0; j < lanes; ++j)
            partial[j] += x[i + j] * x[i + j];
    }
    double sum = 0.0;
    for (const float p : partial)
        sum += p;
    for (; i < count; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return sum;
}

std::vector<double> smoothed(const std::vector<double>& levels, int64_t radius)
{
    const int64_t n = static_cast<int64_t>(levels.size());
    // prefix[i] is the sum of the levels before i, so each mean takes two lookups whatever the
    // radius.
    std::vector<double> prefix(levels.size() + 1, 0.0);
    for (int64_t i = 0; i < n; ++i)
        prefix[static_cast<std::size_t>(i + 1)] = prefix[static_cast<std::size_t>(i)] + levels[static_cast<std::size_t>(i)];
    std::vector<double> result(levels.size());
    for (int64_t i = 0; i < n; ++i) {
        // The window shrinks at the edges: with radius 5, block 2 of a long sound averages blocks
        // 0 to 7 and divides by 8.
        const int64_t lo = std::max<int64_t>(0, i - radius);
        const int64_t hi = std::min(n - 1, i + radius);
        result[static_cast<std::size_t>(i)] =
            (prefix[static_cast<std::size_t>(hi + 1)] - prefix[static_cast<std::size_t>(lo)]) / static_cast<double>(hi - lo + 1);
    }
    return result;
}

} // namespace

void forEachPiece(int64_t count, int64_t grain, int workers, const std::function<void(int64_t, int64_t)>& fn)
{
    if (workers == 1) {
        // An empty range makes no call, so fn can rely on begin < end here.
        if (count > 0)
            fn(0, count);
        return;
    }
    forEachChunk(count, grain, fn);
}

std::vector<double> blockLevels(const AudioEditorBuffer& buffer, int64_t blockLength, int workers)
{
    const int64_t frames = buffer.frameCount();
    const int64_t channels = buffer.channels;
    // Rounded up: 1001 frames in blocks of 100 make 11 blocks, the last with a single frame. No
    // block is empty, so the mean below never divides by 0.
    const int64_t blocks = (frames + blockLength - 1) / blockLength;
    std::vector<double> levels(static_cast<std::size_t>(blocks));
    const float* samples = buffer.samples().data();
    forEachPiece(blocks, 4096, workers, [&](int64_t begin, int64_t end) {
        for (int64_t b = begin; b < end; ++b) {
            const int64_t from = b * blockLength;
            const int64_t to = std::min(frames, from + blockLength);
            const int64_t count = (to - from) * channels;
            const double meanSquare = sumOfSquares(samples + from * channels, count) / static_cast<double>(count);
            // The small offset keeps the logarithm finite; digital silence comes out as -120 dB.
            levels[static_cast<std::size_t>(b)] = 10.0 * std::log10(meanSquare + 1e-12);
        }
    });
    return levels;
}

double LoopSearchRegion::levelAt(int64_t frame) const
{
    const int64_t last = static_cast<int64_t>(smoothedLevels.size()) - 1;
    // A loop end is exclusive and may equal the frame count, which can lie one block past the
    // last; the clamp gives it the last block's level.
    return smoothedLevels[static_cast<std::size_t>(std::clamp<int64_t>(frame / blockLength, 0, last))];
}

double LoopSearchRegion::score(int64_t start, int64_t end, double cost) const
{
    // max(0, under) as (under + |under|) / 2, exact for finite values: the
    // branch-free form scoreEnds() uses too, so the two agree to the bit.
    const double under = 1.0 - static_cast<double>(end - start) / halfLength();
    const double shortness = 0.5 * (under + std::abs(under));
    // A level jump costs 0.05 per dB and shortness at most 0.1 for a positive length. A cost of
    // 0.2 with a 2 dB jump and a length of half of halfLength() scores 0.2 + 0.1 + 0.05 = 0.35.
    return cost + 0.05 * std::abs(levelAt(end) - levelAt(start)) + 0.1 * shortness;
}

void LoopSearchRegion::scoreEnds(int64_t start, int64_t firstEnd, int64_t step, double* costs, int64_t count) const
{
    const double startLevel = levelAt(start);
    const double half = halfLength();
    const int64_t lastBlock = static_cast<int64_t>(smoothedLevels.size()) - 1;
    for (int64_t i = 0; i < count;) {
        const int64_t frame = firstEnd + i * step;
        const int64_t block = std::clamp<int64_t>(frame / blockLength, 0, lastBlock);
        // The ends up to the block's last frame share its level.
        int64_t runEnd = count;
        if (block < lastBlock) {
            const int64_t next = (block + 1) * blockLength - firstEnd; // frames from the first end
            // Rounded up to the first end in the next block. With blocks of 100, firstEnd 250 and
            // step 40, next is 50 and the run stops at index 2: ends 250 and 290 share block 2,
            // and 330 starts the next run.
            runEnd = std::min(count, (next + step - 1) / step);
        }
        const double penalty = 0.05 * std::abs(smoothedLevels[static_cast<std::size_t>(block)] - startLevel);
        double* run = costs + i;
        const int n = static_cast<int>(runEnd - i);
        const double firstLength = static_cast<double>(frame - start);
        // Lengths only grow along a run, so the first one settles the case for all of it.
        if (firstLength >= half) {
            // Loops of at least half the region: no shortness penalty.
            for (int k = 0; k < n; ++k)
                run[k] = run[k] + penalty + 0.0;
        } else {
            // Lengths as doubles are exact (whole numbers), as is the
            // branch-free max(0, under) of loopScore().
            const double stepFrames = static_cast<double>(step);
            for (int k = 0; k < n; ++k) {
                const double under = 1.0 - (firstLength + static_cast<double>(k) * stepFrames) / half;
                run[k] = run[k] + penalty + 0.1 * (0.5 * (under + std::abs(under)));
            }
        }
        i = runEnd;
    }
}

std::optional<LoopSearchRegion> LoopSearchRegion::find(const AudioEditorBuffer& buffer, int workers)
{
    const int64_t rate = buffer.sampleRate;
    const int64_t frames = buffer.frameCount();
    if (rate <= 0 || buffer.channels <= 0 || frames <= 0)
        return std::nullopt;

    LoopSearchRegion region;
    // Blocks of 10 ms, or one frame at very low rates, because a length of 0 would break the
    // divisions by it.
    region.blockLength = rate >= 200 ? rate / 100 : 1;
    const int64_t b = region.blockLength;
    const std::vector<double> levels = blockLevels(buffer, b, workers);
    const double peak = *std::max_element(levels.begin(), levels.end());
    // Nothing above -60 dB counts as too quiet; the negated form rejects a NaN peak as well.
    if (!(peak > -60.0))
        return std::nullopt;

    // A peak of -10 dB puts the start at the first block of at least -16 dB and the end at the
    // last of at least -50 dB. The loudest block passes both tests, so neither search comes back
    // empty-handed.
    const double quietest = std::max(peak - 40.0, -70.0);
    const auto first = std::find_if(levels.begin(), levels.end(), [&](double l) { return l >= peak - 6.0; });
    const auto last = std::find_if(levels.rbegin(), levels.rend(), [&](double l) { return l >= quietest; });
    const int64_t firstBlock = first - levels.begin();
    // Turns a distance from the back into a block index: with 10 blocks, distance 2 is block 7.
    const int64_t lastBlock = static_cast<int64_t>(levels.size()) - 1 - (last - levels.rbegin());

    // The search starts 30 ms after the first loud block and spans at most 60 s.
    region.searchStart = std::min(frames, (firstBlock + 3) * b);
    region.searchEnd = std::min({region.searchStart + 60 * rate, frames, (lastBlock + 1) * b});
    // A tenth of the region but at least 20 ms: at 48 kHz a length of 4800 frames gives max(480,
    // 960) = 960.
    region.minLoop = std::max(region.length() / 10, rate / 50);
    if (region.length() < 2 * region.minLoop)
        return std::nullopt;
    // The thresholds above use the raw levels; only the scoring sees these means over up to 11
    // blocks, which keep a single odd block from dominating the level penalty.
    region.smoothedLevels = smoothed(levels, 5);
    return region;
}

} // namespace zorv::AudioEditorLoopFinder::detail
