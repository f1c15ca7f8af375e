#pragma once

#include "audio/buffer/AudioEditorPeaks.h"
#include "ui/waveform/WaveformSamples.h"

#include <QPainterPath>
#include <QSizeF>

#include <cstdint>
#include <optional>
#include <utility>

class QPainter;

namespace zorv::ui::WaveformDrawing {

// A read-only view of a waveform source for one drawing pass.
struct Reader {
    const float* samples = nullptr; // interleaved, read in place
    int64_t count = 0;              // samples held
    int64_t channels = 1;
    std::optional<int64_t> channel; // none: all channels folded
    const std::vector<SampleVector>* mins = nullptr;
    const std::vector<SampleVector>* maxs = nullptr;
    const PeakGroups* groups = nullptr; // used only alongside a usable cache

    static Reader of(const WaveformSource& source, std::optional<int64_t> channel);

    // The smallest and largest sample of frames from ..< to over the folded
    // channels; (+inf, −inf) for an empty range. Whole aligned 256-frame
    // blocks come from the peak cache when it has one list per channel;
    // partial blocks at either end are read sample by sample.
    std::pair<float, float> minMax(int64_t from, int64_t to) const;
    // How many peak cache reads and sample reads the last minMax calls made
    // (for tests that check where the values come from).
    mutable int64_t blockReads = 0;
    // Asks the processor to start loading the samples of frames from ..< to,
    // so that reading them later does not wait on memory.
    void prefetch(int64_t from, int64_t to) const;
    mutable int64_t sampleReads = 0;

private:
    int64_t usableBlocks() const;
    int64_t usableGroups(int64_t blocks) const;
    void foldBlockRun(int64_t k0, int64_t k1, int64_t channel, float& lowest, float& highest) const;
};

// The result of one build: a stroked line and optionally filled dots.
struct Paths {
    QPainterPath line;
    double lineWidth = 1.0;
    double lineOpacity = 1.0;
    std::optional<QPainterPath> dots;
    double dotsOpacity = 0.0;
};

// Builds the paths for `totalSamples` frames between `startSample` and
// `endSample` in a canvas of `size` at `pixelScale` device pixels per point:
// one min/max column per device pixel column when more than two frames fall
// on a point, else a line through the samples with dots fading in.
std::optional<Paths> build(const Reader& reader, int64_t totalSamples, double startSample, double endSample,
                           QSizeF size, double pixelScale, float gain);

// The drawing pass: the waveform of `samples` in a canvas of `size`, at the
// painter device's pixel ratio. Draws nothing for an empty buffer.
void paint(QPainter& painter, QSizeF size, const WaveformSamples& samples);

} // namespace zorv::ui::WaveformDrawing
