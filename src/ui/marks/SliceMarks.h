#pragma once

#include <QColor>
#include <QSizeF>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

// The slicer's slices over the waveform. The back layer (behind the lanes)
// tints each slice; the front layer (above them) dims what lies outside every
// slice and draws the edges, fade lines and, when decorated, the flags and
// slice numbers. Positions are the wave area's x in points.
struct SliceMarks {
    struct Mark {
        int64_t number = 0; // 1-based position in the model's slice list
        double x0 = 0.0;    // the slice's first frame
        double x1 = 0.0;    // its end frame (exclusive)
        std::optional<double> fadeInX;  // where the fade-in ends
        std::optional<double> fadeOutX; // where the fade-out begins
        friend bool operator==(const Mark&, const Mark&) = default;
    };

    std::vector<Mark> marks;
    bool front = false;
    bool decorated = true;
    QColor accent; // lines, flags, numbers, tints ("wave_marker")
    QColor dim;    // over what lies outside the slices ("wave_bg" opaque)

    // The marks of the model's slices in view: none while the slicer is off;
    // a slice wholly outside 0 ... width is left out but keeps counting.
    // Fades are limited to the slice's length. Reads slicerEnabled, slices
    // and both fade lengths through observation.
    static std::vector<Mark> of(const AudioEditorModel& model, double width,
                                const std::function<double(double)>& frameToX);

    // The layer this value stands for, into a canvas of `size`.
    void paint(QPainter& painter, QSizeF size) const;

    // Slices narrower than this (points) show no number.
    static constexpr double numberMinWidth = 28.0;
};

} // namespace zorv::ui
