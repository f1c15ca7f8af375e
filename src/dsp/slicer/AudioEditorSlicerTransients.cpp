#include "dsp/slicer/AudioEditorSlicer.h"

#include "audio/buffer/Decibel.h"
#include "dsp/ops/ParallelChunks.h"
#include "dsp/slicer/SlicerEnergyWindows.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zorv::AudioEditorSlicer {

namespace {

using detail::EnergyWindows;

constexpr int64_t kHop = Energy::hopFrames;

double decibels(double energy)
{
    return powerToDb(std::max(1e-12, energy));
}

// The detector's state for one buffer and setting.
struct TransientScan {
    const AudioEditorBuffer& buffer;
    int64_t frames;
    int64_t hopCount;
    EnergyWindows energy;
    EnergyWindows edge;

    float framePeak(int64_t frame) const
    {
        float peak = 0.0f;
        for (int64_t c = 0; c < buffer.channels; ++c)
            peak = std::max(peak, std::abs(buffer.sample(frame, c)));
        return peak;
    }

    // The average rise over the background before hop i of the attack-window
    // energy and of the attack-window edge energy, in dB.
    double rise(int64_t i) const
    {
        const auto at = static_cast<std::size_t>(i);
        return ((decibels(energy.level[at]) - decibels(energy.before(i))) +
                (decibels(edge.level[at]) - decibels(edge.before(i)))) /
               2.0;
    }
};

// One onset per maximal run of hops that rise by the threshold and pass the
// gate: the hop of the run with the largest rise (the first of equal ones).
std::vector<int64_t> onsetHops(const TransientScan& scan, double threshold, double gate)
{
    std::vector<double> rises(static_cast<std::size_t>(scan.hopCount));
    forEachChunk(scan.hopCount, 8192, [&](int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; ++i)
            rises[static_cast<std::size_t>(i)] = scan.rise(i);
    });
    std::vector<int64_t> onsets;
    int64_t best = -1; // the best hop of the current run, -1 outside a run
    for (int64_t i = 0; i < scan.hopCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (rises[at] >= threshold && scan.energy.level[at] >= gate) {
            if (best < 0 || rises[at] > rises[static_cast<std::size_t>(best)])
                best = i;
        } else if (best >= 0) {
            onsets.push_back(best);
            best = -1;
        }
    }
    if (best >= 0)
        onsets.push_back(best);
    return onsets;
}

// Where the onset's sound starts inside the window lo ..< hi: just after the
// last quiet run of 1.5 ms before the peak, else the first frame that reaches
// the start level.
int64_t onsetStart(const TransientScan& scan, int64_t hop, int64_t lo, int64_t hi)
{
    int64_t peakFrame = lo;
    float peak = scan.framePeak(lo);
    for (int64_t f = lo + 1; f < hi; ++f) {
        const float p = scan.framePeak(f);
        if (p > peak) {
            peak = p;
            peakFrame = f;
        }
    }
    const auto background = static_cast<float>(std::sqrt(scan.energy.before(hop)));
    const float level = std::min(0.5f * peak, std::max(4.0f * background, 0.05f * peak));
    const int64_t quietNeeded =
        std::max<int64_t>(1, static_cast<int64_t>(0.0015 * static_cast<double>(scan.buffer.sampleRate)));
    int64_t quiet = 0;
    for (int64_t f = peakFrame - 1; f >= lo; --f) {
        quiet = scan.framePeak(f) < level ? quiet + 1 : 0;
        if (quiet == quietNeeded)
            return f + quietNeeded;
    }
    for (int64_t f = lo; f < peakFrame; ++f) {
        if (scan.framePeak(f) >= level)
            return f;
    }
    return peakFrame;
}

// Where the onset's sound has fallen to the tail level: attack hops after the
// first quiet hop from the loudest attack window on, else the next onset.
int64_t onsetEnd(const TransientScan& scan, int64_t hop, std::optional<int64_t> nextOnset, double tailDb)
{
    const auto& level = scan.energy.level;
    const int64_t attack = scan.energy.attack;
    const int64_t searchTo = std::min(scan.hopCount - 1, hop + attack);
    int64_t loudest = hop;
    for (int64_t j = hop + 1; j <= searchTo; ++j) {
        if (level[static_cast<std::size_t>(j)] > level[static_cast<std::size_t>(loudest)])
            loudest = j;
    }
    const double tail = std::max(level[static_cast<std::size_t>(loudest)] * dbToPower(tailDb),
                                 scan.energy.floor * std::pow(10.0, 0.6));
    const int64_t stop = nextOnset.value_or(scan.hopCount);
    for (int64_t j = loudest; j < stop; ++j) {
        if (level[static_cast<std::size_t>(j)] < tail)
            return std::min(scan.frames, (j + attack) * kHop);
    }
    return nextOnset ? *nextOnset * kHop : scan.frames;
}

struct Onset {
    int64_t start = 0;
    int64_t end = 0;
};

std::vector<Onset> locatedOnsets(const TransientScan& scan, const std::vector<int64_t>& hops, double tailDb)
{
    std::vector<Onset> onsets;
    for (std::size_t k = 0; k < hops.size(); ++k) {
        const int64_t h = hops[k];
        const int64_t lo = std::max<int64_t>((h - 2) * kHop, onsets.empty() ? 0 : onsets.back().start + 1);
        const int64_t hi = std::min(scan.frames, (h + scan.energy.attack) * kHop);
        if (lo >= hi)
            continue;
        const std::optional<int64_t> next = k + 1 < hops.size() ? std::optional<int64_t>(hops[k + 1]) : std::nullopt;
        onsets.push_back({onsetStart(scan, h, lo, hi), onsetEnd(scan, h, next, tailDb)});
    }
    return onsets;
}

// Slices with pre-roll; a pre-roll reaching into the previous slice cuts
// that slice short, so slices never overlap.
std::vector<FrameRange> slicesOf(const std::vector<Onset>& onsets, int64_t frames, int64_t preRoll,
                                 int64_t lengthPercent)
{
    std::vector<FrameRange> slices;
    for (const Onset& onset : onsets) {
        const int64_t lo = slices.empty() ? std::max<int64_t>(0, onset.start - preRoll)
                                          : std::max(onset.start - preRoll, slices.back().lower + 1);
        if (!slices.empty())
            slices.back().upper = std::min(slices.back().upper, lo);
        const int64_t fullEnd = std::min(frames, std::max(onset.end, onset.start + 1));
        // Lengths past the buffer's end are cut there anyway; capping first
        // keeps an absurd percentage from overflowing.
        const double wanted = static_cast<double>(fullEnd - lo) * static_cast<double>(lengthPercent) / 100.0;
        const int64_t length =
            std::max<int64_t>(1, std::llround(std::min(wanted, static_cast<double>(frames - lo))));
        slices.push_back({lo, std::min(frames, lo + length)});
    }
    std::erase_if(slices, [](const FrameRange& r) { return r.isEmpty(); });
    return slices;
}

} // namespace

std::vector<FrameRange> transients(const AudioEditorBuffer& buffer, const Energy& energy, int64_t sensitivity,
                                   int64_t preRollMs, int64_t tailDb, int64_t lengthPercent)
{
    const int64_t frames = buffer.frameCount();
    const int64_t hopCount = (frames + kHop - 1) / kHop;
    if (frames == 0 || static_cast<int64_t>(energy.hops.size()) != hopCount ||
        static_cast<int64_t>(energy.edges.size()) != hopCount)
        return {};
    const double rate = static_cast<double>(buffer.sampleRate);
    const int64_t attack = std::max<int64_t>(1, std::llround(0.01 * rate / kHop));
    const int64_t background = std::max<int64_t>(1, std::llround(0.03 * rate / kHop));
    const TransientScan scan{buffer, frames, hopCount, EnergyWindows(energy.hops, attack, background),
                             EnergyWindows(energy.edges, attack, background)};

    const double gate = std::max(1e-7, scan.energy.loudest * 1e-6); // 60 dB below the loudest attack
    const double s = static_cast<double>(std::clamp<int64_t>(sensitivity, 0, 100));
    const std::vector<int64_t> hops = onsetHops(scan, 30.0 - 27.0 * s / 100.0, gate);
    if (hops.empty())
        return {};
    const auto preRoll = static_cast<int64_t>(std::clamp(static_cast<double>(preRollMs) / 1000.0 * rate, 0.0, 1e15));
    return slicesOf(locatedOnsets(scan, hops, static_cast<double>(tailDb)), frames, preRoll, lengthPercent);
}

} // namespace zorv::AudioEditorSlicer
