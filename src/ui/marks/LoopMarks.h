#pragma once

#include <QColor>
#include <QSizeF>

#include <cstdint>
#include <functional>
#include <optional>

class QPainter;

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

// The loop being edited over the waveform. The back layer tints the loop,
// the crossfade before its end and the audio faded in before its start, with
// dashed diagonals; the front layer dims the audio after the loop end and
// draws both edges and, when decorated, the "S" and "E" badges.
struct LoopMarks {
    // Positions in the wave area's x (points). fadeX: loop end − crossfade;
    // sourceX: loop start − crossfade; both absent without a crossfade.
    struct Marks {
        double x0 = 0.0;
        double x1 = 0.0;
        std::optional<double> fadeX;
        std::optional<double> sourceX;
        friend bool operator==(const Marks&, const Marks&) = default;
    };

    Marks marks;
    bool front = false;
    bool decorated = true;
    QColor accent;     // lines, badges, tints ("wave_marker")
    QColor accentText; // badge letters ("wave_bg" opaque)
    QColor dim;        // over the audio after the loop ("wave_bg" opaque)

    // The marks of the model's shown loop and crossfade while loop editing
    // is on; none otherwise. Reads the model through observation.
    static std::optional<Marks> of(const AudioEditorModel& model, const std::function<double(double)>& frameToX);

    void paint(QPainter& painter, QSizeF size) const;

    static constexpr double badgeSize = 13.0;
};

} // namespace zorv::ui
