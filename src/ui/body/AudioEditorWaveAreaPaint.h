#pragma once

#include <QSizeF>

class QPainter;

namespace zorv {
class AudioEditorModel;
struct AudioEditorTheme;
} // namespace zorv

namespace zorv::ui {

// The wave area's own layers, each a function of a painter, the area's size
// and its inputs. Model reads are observation reads.

// Back layers: the background, the selection highlight at `highlightOpacity`
// (1 for a present selection, the fade's value for the last one), the time
// grid and the marker lines.
void paintWaveBackground(QPainter& painter, QSizeF size, const AudioEditorModel& model, const AudioEditorTheme& theme,
                         double highlightOpacity);

// The slice marks (while the slicer is on) and the edited loop's marks,
// their back layers (behind the content) or their front layers.
void paintWaveMarks(QPainter& painter, QSizeF size, const AudioEditorModel& model, const AudioEditorTheme& theme,
                    bool front);

// The lanes' centre lines, level lines and separators (the waveforms are
// drawn over them by their own views).
void paintWaveLanes(QPainter& painter, QSizeF size, const AudioEditorModel& model, const AudioEditorTheme& theme);

// Over the spectrogram: the faint frequency lines and the present selection
// (alpha at most 0.3, its edge lines at most 0.9).
void paintSpectralOverlay(QPainter& painter, QSizeF size, const AudioEditorModel& model,
                          const AudioEditorTheme& theme);

// The cursor line and, while one end of the selection is dragged, the
// resize badge.
void paintWaveCursor(QPainter& painter, QSizeF size, const AudioEditorModel& model, const AudioEditorTheme& theme);

// The lane geometry the views share: n lanes (0 without samples) of h / max(n, 1).
int64_t laneCount(const AudioEditorModel& model);
double laneHeight(double areaHeight, int64_t lanes);

} // namespace zorv::ui
