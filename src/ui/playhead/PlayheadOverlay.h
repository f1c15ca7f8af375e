#pragma once

#include "audio/buffer/AudioEditorPlayhead.h"
#include "ui/kit/FrameMapping.h"
#include "ui/kit/ObservedPaint.h"

#include <QColor>
#include <QWidget>

#include <vector>

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

// The playheads over the wave area: one 1-point line per visible playhead,
// each a small child widget that is moved, never repainted, so a playback
// tick costs a few geometry changes and the waveform beneath is not rebuilt.
// The pool of lines only grows; lines beyond the playheads shown are hidden.
// Transparent to the pointer, like its lines.
class PlayheadOverlay : public QWidget {
public:
    // `color`: the theme's "wave_playhead" made opaque.
    PlayheadOverlay(const AudioEditorModel& model, QColor color, QWidget* parent = nullptr);

    void setColor(QColor color);

    // The x (whole points) of each playhead in view, in model order: a
    // playhead left of 0 or right of the width is left out, one exactly at
    // the width lands in the last point column.
    static std::vector<double> headXs(const std::vector<AudioEditorPlayhead>& playheads, const FrameMapping& mapping);

    // For tests: the line pool and how many of it are shown.
    int poolSize() const { return static_cast<int>(pool_.size()); }
    int shownCount() const { return static_cast<int>(heads_.size()); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void apply();

    const AudioEditorModel& model_;
    QColor color_;
    std::vector<double> heads_;
    std::vector<QWidget*> pool_;
    ObservedRefresh refresh_;
};

} // namespace zorv::ui
