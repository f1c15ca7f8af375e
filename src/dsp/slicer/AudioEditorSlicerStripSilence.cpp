/*
 * Finds the stretches of a sound that reach a threshold and turns them into padded slices. The
 * peak blocks serve as a coarse map, so that samples need reading only where a loud stretch begins
 * and ends. The regions found are then merged across short gaps, cleared of very short ones and
 * widened. That order matters: brief hits close together survive because they merge first, and
 * padding never counts towards the minimum length.
 */
#include "dsp/slicer/AudioEditorSlicer.h"

#include "audio/buffer/Decibel.h"

#include <algorithm>
#include <cmath>

namespace zorv::AudioEditorSlicer {

namespace {

constexpr int64_t kBlock = AudioEditorPeaks::blockFrames;

// Compares channel and block counts, not the peak values. The block scans index the peaks without
// further checks, so this has to pass first.
bool peaksBelongTo(const AudioEditorPeaks& peaks, const AudioEditorBuffer& buffer)
{
    const auto channels = static_cast<std::size_t>(buffer.channels);
    const auto blocks = static_cast<std::size_t>((buffer.frameCount() + kBlock - 1) / kBlock);
    if (peaks.mins.size() != channels || peaks.maxs.size() != channels)
        return false;
    for (std::size_t c = 0; c < channels; ++c) {
        if (peaks.mins[c].size() != blocks || peaks.maxs[c].size() != blocks)
            return false;
    }
    return true;
}

bool isLoudBlock(const AudioEditorPeaks& peaks, std::size_t block, float threshold)
{
    for (std::size_t c = 0; c < peaks.mins.size(); ++c) {
        // The minimum is negated so that a downward swing counts like an upward one: a minimum of
        // -0.6 reaches a threshold of 0.5.
        if (peaks.maxs[c][block] >= threshold || -peaks.mins[c][block] >= threshold)
            return true;
    }
    return false;
}

bool isLoudFrame(const AudioEditorBuffer& buffer, int64_t frame, float threshold)
{
    for (int64_t c = 0; c < buffer.channels; ++c) {
        if (std::abs(buffer.sample(frame, c)) >= threshold)
            return true;
    }
    return false;
}

// The sounding regions: inside each run of loud peak blocks, from its first
// to its last loud frame. Only the run's two ends are read sample by sample.
std::vector<FrameRange> loudRegions(const AudioEditorBuffer& buffer, const AudioEditorPeaks& peaks, float threshold)
{
    const int64_t frames = buffer.frameCount();
    const int64_t blocks = peaks.blockCount();
    std::vector<FrameRange> regions;
    int64_t b = 0;
    while (b < blocks) {
        if (!isLoudBlock(peaks, static_cast<std::size_t>(b), threshold)) {
            ++b;
            continue;
        }
        int64_t e = b;
        while (e + 1 < blocks && isLoudBlock(peaks, static_cast<std::size_t>(e + 1), threshold))
            ++e;
        const int64_t from = b * kBlock;
        const int64_t to = std::min(frames, (e + 1) * kBlock);
        // Both scans work inwards from the ends of the run. The backward one can stop at first
        // without testing it, since that frame is already known to be loud.
        int64_t first = from;
        while (first < to && !isLoudFrame(buffer, first, threshold))
            ++first;
        int64_t last = to - 1;
        while (last > first && !isLoudFrame(buffer, last, threshold))
            --last;
        // first equals to when no frame in the run reaches the threshold, which happens if the
        // peaks disagree with the samples; the run then gives no region.
        if (first < to)
            regions.push_back({first, last + 1});
        b = e + 1;
    }
    return regions;
}

} // namespace

std::vector<FrameRange> detect(const AudioEditorBuffer& buffer, const AudioEditorPeaks& peaks, double thresholdDb,
                               int64_t minSilenceMs)
{
    const int64_t frames = buffer.frameCount();
    if (frames == 0 || !peaksBelongTo(peaks, buffer))
        return {};
    const double rate = static_cast<double>(buffer.sampleRate);
    const auto threshold = static_cast<float>(dbToGain(thresholdDb));
    // Clamped while still a double, because converting a value too large for int64_t is undefined.
    const double gapFrames = std::clamp(static_cast<double>(minSilenceMs) / 1000.0 * rate, 0.0, 1e15);
    const int64_t gap = std::max<int64_t>(1, static_cast<int64_t>(gapFrames));

    std::vector<FrameRange> merged;
    for (const FrameRange& region : loudRegions(buffer, peaks, threshold)) {
        // With 100 ms at 48000 Hz, regions 4799 frames apart are joined, while those 4800 apart
        // stay separate.
        if (!merged.empty() && region.lower - merged.back().upper < gap)
            merged.back().upper = region.upper;
        else
            merged.push_back(region);
    }
    // Two milliseconds, for example 88 frames at 44100 Hz; the lower limit of 1 covers very low
    // rates.
    const int64_t shortest = std::max<int64_t>(1, static_cast<int64_t>(0.002 * rate));
    std::erase_if(merged, [&](const FrameRange& r) { return r.count() < shortest; });

    // 5 ms of pre-roll (never reaching back into the previous region) and up
    // to 30 ms of tail (never past the next slice's start).
    const auto preRoll = static_cast<int64_t>(0.005 * rate);
    const auto tail = static_cast<int64_t>(0.03 * rate);
    // Starts are settled for all slices before any end, because each tail is limited by the start
    // of the following slice.
    std::vector<FrameRange> slices(merged.size());
    for (std::size_t i = 0; i < merged.size(); ++i) {
        // At 48000 Hz, kept regions 1000 to 2000 and 2100 to 3000 make the second slice start at
        // 2000 instead of 1860, which leaves the first one no tail.
        const int64_t floorFrame = i == 0 ? 0 : merged[i - 1].upper;
        slices[i].lower = std::max(merged[i].lower - preRoll, floorFrame);
    }
    for (std::size_t i = 0; i < merged.size(); ++i) {
        const int64_t limit = i + 1 < merged.size() ? slices[i + 1].lower : frames;
        slices[i].upper = std::min(limit, merged[i].upper + tail);
    }
    return slices;
}

} // namespace zorv::AudioEditorSlicer
