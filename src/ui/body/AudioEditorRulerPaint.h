#pragma once

#include <QSizeF>
#include <QString>

#include <cstdint>
#include <vector>

class QPainter;

namespace zorv {
class AudioEditorModel;
struct AudioEditorTheme;
} // namespace zorv

namespace zorv::ui {

struct AudioEditorFrequencyMark;

// The drawings of the editor body's rulers and corner, each a function of a
// painter, a size and its inputs. Model reads are observation reads, so a
// view that paints inside an observation scope follows everything drawn.

// The time ruler over the model's visible window: ticks, labels and the
// marker triangles at `markerXs` (the wave area's marker columns).
void paintTimeRuler(QPainter& painter, QSizeF size, const AudioEditorModel& model, const AudioEditorTheme& theme,
                    const std::vector<double>& markerXs);

// dB marks on every lane, following the vertical zoom.
void paintLevelRuler(QPainter& painter, QSizeF size, const AudioEditorModel& model, const AudioEditorTheme& theme);

// Round frequencies on the spectrogram's axis.
void paintFrequencyRuler(QPainter& painter, QSizeF size, const AudioEditorModel& model,
                         const AudioEditorTheme& theme);

// The frequency marks for the model's audio: the spectral state's rate when
// there is one, else the buffer's.
std::vector<AudioEditorFrequencyMark> frequencyMarks(const AudioEditorModel& model, double height);

// The corner's text: "Hz" in spectral mode, else "dB".
QString rulerCornerText(const AudioEditorModel& model);

// The corner where the rulers meet, its text centred.
void paintRulerCorner(QPainter& painter, QSizeF size, const AudioEditorModel& model, const AudioEditorTheme& theme);

} // namespace zorv::ui
