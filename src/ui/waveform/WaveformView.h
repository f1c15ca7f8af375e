#pragma once

#include "ui/waveform/WaveformSamples.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

// The one waveform renderer of the editor's views. It keeps its rendering
// and rebuilds it only when the drawing's equality fields (generation,
// channel, window, colour, gain), its size or its pixel ratio change, so a
// cursor move or a playhead tick never rebuilds the waveform: such a repaint
// only copies the kept image. Takes no pointer input.
class WaveformView : public QWidget {
public:
    explicit WaveformView(QWidget* parent = nullptr);

    // Replaces the drawing; repaints only when it differs by its equality.
    void setSamples(const WaveformSamples& samples);
    const std::optional<WaveformSamples>& samples() const { return samples_; }

    // How many times the rendering was rebuilt (for tests).
    int64_t rebuildCount() const { return rebuilds_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild(QSize deviceSize, double ratio);

    std::optional<WaveformSamples> samples_;
    QImage rendering_;
    bool stale_ = true;
    int64_t rebuilds_ = 0;
};

// Hands out the waveform source of a model, sharing the model's peaks; the
// coarser peak groups are built once per buffer generation, not once per
// drawing. Reads buffer, peaks and generation through observation.
class WaveformSourceTracker {
public:
    const WaveformSource& source(const AudioEditorModel& model);

private:
    std::optional<WaveformSource> source_;
};

} // namespace zorv::ui
