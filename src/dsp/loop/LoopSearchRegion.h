#pragma once

#include "audio/buffer/AudioEditorBuffer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zorv::AudioEditorLoopFinder::detail {

// Where the loop finder searches and how it ranks a pair: the loud part of
// the sound, found from 10 ms block levels, and the smoothed block levels
// that punish a level jump across the joint.
struct LoopSearchRegion {
    int64_t searchStart = 0;
    int64_t searchEnd = 0;  // exclusive; at most 60 s after searchStart
    int64_t minLoop = 0;    // the shortest loop: a tenth of the region, at least 20 ms
    int64_t blockLength = 1;
    std::vector<double> smoothedLevels; // dB, the mean of 11 neighbouring blocks

    int64_t length() const { return searchEnd - searchStart; }

    // The smoothed level of the block holding the frame (clamped to the blocks).
    double levelAt(int64_t frame) const;

    // The ranking score of a pair with raw cost `cost`: the cost plus 0.05 per
    // dB of level jump plus up to 0.1 for loops shorter than half the region.
    double score(int64_t start, int64_t end, double cost) const;
    // Turns the raw costs of the ends firstEnd, firstEnd + step, ... (count of
    // them) into their scores against `start`, in place: the same values as
    // score(), computed a level block at a time so the loops vectorise.
    void scoreEnds(int64_t start, int64_t firstEnd, int64_t step, double* costs, int64_t count) const;

    double halfLength() const { return static_cast<double>(length()) / 2.0; }

    // Nothing when the buffer is empty, its loudest block is not above
    // -60 dB, or the region is shorter than twice the shortest loop.
    // `workers` as for analyze().
    static std::optional<LoopSearchRegion> find(const AudioEditorBuffer& buffer, int workers);
};

// Block levels in dB: 10 log10(mean square of all samples of the block + 1e-12),
// one per block of `blockLength` frames (the last one may be shorter).
std::vector<double> blockLevels(const AudioEditorBuffer& buffer, int64_t blockLength, int workers);

// forEachChunk, or one piece on the calling thread when workers is 1.
void forEachPiece(int64_t count, int64_t grain, int workers, const std::function<void(int64_t, int64_t)>& fn);

} // namespace zorv::AudioEditorLoopFinder::detail
