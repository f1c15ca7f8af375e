#pragma once

#include "audio/buffer/AudioEditorTimeUnit.h"
#include "settings/AudioEditorTheme.h"
#include "ui/loop/AudioEditorJoint.h"
#include "ui/waveform/WaveformSamples.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

namespace zorv::ui {

// What the joint view draws: the joint (none for empty audio) and the text
// of its half width ("± 0.010 s" or "± 441").
struct AudioEditorJointPicture {
    std::optional<AudioEditorJoint> joint;
    QString halfText;
};

// Draws one waveform into a lane (the view passes a drawer that keeps its
// renderings; the default draws at once).
using AudioEditorJointWaveDrawer = std::function<void(QPainter&, const QRectF& lane, const WaveformSamples&)>;
void drawJointWave(QPainter& painter, const QRectF& lane, const WaveformSamples& samples);

// The joint view's drawing into a canvas of `size`, back to front: the
// background, one lane per channel (zero line, the audio beyond the loop
// points and the unfaded loop dimmed, the joint as heard), the crossfade
// band, the joint line with its "E" and "S" tabs, the half-width and
// crossfade labels, and the border; all inside a rounded rectangle.
void paintJoint(QPainter& painter, QSizeF size, const AudioEditorTheme& theme, const AudioEditorJointPicture& picture,
                const AudioEditorJointWaveDrawer& drawWave = drawJointWave);

// The half-width label's text: "± " and half frames in the time unit.
QString jointHalfText(int64_t half, int64_t sampleRate, AudioEditorTimeUnit unit);

} // namespace zorv::ui
