#pragma once

#include "audio/buffer/FrameRange.h"
#include "ui/kit/FrameMapping.h"

#include <QRectF>
#include <QSizeF>

#include <optional>

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

// The overview strip's shapes in its own coordinates, from the model: the
// whole file spans the strip's width.
struct AudioEditorOverviewGeometry {
    // The buffer's frame count, at least 1.
    double frames = 1.0;
    double width = 0.0;
    double height = 0.0;

    static AudioEditorOverviewGeometry of(const AudioEditorModel& model, QSizeF size);

    // Frames 0 ... F over the strip's width w.
    FrameMapping mapping() const { return {0.0, frames, width}; }

    // At least 1 point wide, from the lower bound's x.
    QRectF selectionBand(FrameRange selection) const;
    // The 1-point line's left edge: the rounded x, never past w − 1.
    double cursorX(double cursorFrame) const;
    // The playhead line's left edge: the x floored, never past w − 1.
    double playheadX(double frame) const;
    // The top of the centre line: h ÷ 2 rounded.
    double centreLineY() const;

    // The visible window's three shapes (shown only while zoomed in).
    struct Window {
        QRectF leftShade;
        QRectF rightShade;
        QRectF frame;
    };
    Window window(double start, double length) const;
};

// The strip's pointer input, applied to the model. Keeps the grab offset: the
// distance from the visible window's centre to the frame a press inside the
// window took hold of, so a drag from there moves the window without a jump.
class AudioEditorOverviewGestures {
public:
    explicit AudioEditorOverviewGestures(AudioEditorModel& model) : model_(model) {}

    // x and the strip's width in points.
    void press(double x, double width);
    void drag(double x, double width);
    // dx, dy in points; dy zooms about the frame under x (240 points double
    // the zoom), then dx pans by the frames dx points of the strip span.
    void scroll(double dx, double dy, double x, double width);
    void doubleClick();

    double grabOffset() const { return grabOffset_; }

    // Above this zoom the visible window is drawn and can be grabbed.
    static constexpr double zoomedInAbove = 1.0001;

private:
    double frameAt(double x, double width) const;
    void centreOn(double frame);

    AudioEditorModel& model_;
    double grabOffset_ = 0.0;
};

} // namespace zorv::ui
