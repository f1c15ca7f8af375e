#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/buffer/AudioEditorPeaks.h"

#include <QColor>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zorv::ui {

// A coarser level over a peak cache: per channel, the minimum and maximum of
// every complete group of 16 blocks (4,096 frames). Zoomed far out a
// column covers hundreds of blocks; reading groups instead keeps a repaint's
// memory traffic small however long the audio is. Exact: a group's extremes
// are its blocks' extremes. Small groups leave few single blocks to read at
// a column's two ends (larger ones made those most of an hour's repaint).
struct PeakGroups {
    static constexpr int64_t blocksPerGroup = 16;
    std::vector<std::vector<float>> mins;
    std::vector<std::vector<float>> maxs;

    static std::shared_ptr<const PeakGroups> of(const AudioEditorPeaks& peaks);
};

// The data a waveform is drawn from. The buffer's samples are shared, never
// copied; the peak cache is shared too, since an hour's peaks are megabytes.
// `generation` changes whenever the buffer is replaced: redraw decisions
// compare it instead of the samples.
struct WaveformSource {
    AudioEditorBuffer buffer;
    std::shared_ptr<const AudioEditorPeaks> peaks;
    int64_t generation = 0;
    // Built from `peaks` (optional: without it the blocks are read).
    std::shared_ptr<const PeakGroups> groups;

    // A source with its peak groups built.
    static WaveformSource make(AudioEditorBuffer buffer, std::shared_ptr<const AudioEditorPeaks> peaks,
                               int64_t generation);
};

// One waveform drawing: a channel of the source (or all channels folded
// together) between two fractional frame positions, in a colour, with a
// linear gain applied before clamping to ±1.
struct WaveformSamples {
    WaveformSource source;
    std::optional<int64_t> channel;
    double startSample = 0.0;
    double endSample = 0.0;
    QColor color;
    double gain = 1.0;

    // Equal when generation, channel, window, colour and gain are: the
    // samples, the peak cache and the pixel ratio take no part, so a caller
    // that replaces the buffer must also change the generation.
    friend bool operator==(const WaveformSamples& a, const WaveformSamples& b)
    {
        return a.source.generation == b.source.generation && a.channel == b.channel &&
               a.startSample == b.startSample && a.endSample == b.endSample && a.color == b.color &&
               a.gain == b.gain;
    }
};

} // namespace zorv::ui
