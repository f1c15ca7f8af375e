#pragma once

#include <QPointF>

#include <memory>
#include <optional>

class QMenu;

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

// The wave area's pointer handlers for one size of the area. They keep no
// state: the gesture in progress is the model's (the waveform gesture, or
// the brush stroke while one is present). In spectral mode a press paints
// unless the alternate key (Alt) is held, which hands it to the waveform.
class AudioEditorWaveGestures {
public:
    AudioEditorWaveGestures(AudioEditorModel& model, double width, double height);

    // A left press: paints, or places the cursor, selects, extends (Shift)
    // or grabs an edge.
    void down(QPointF p, bool shift);
    // Moves the stroke, or whatever the waveform press grabbed.
    void drag(QPointF p);
    void up();
    void cancel();
    // Selects all and fits the view, unless painting.
    void doubleClick(QPointF p);
    // Paints with the other brush and takes the press; false (the context
    // menu shows) outside painting.
    bool rightDown(QPointF p);
    // The hovered point (none when the pointer left): the anchor of the zoom
    // commands and, in spectral mode without a stroke, the brush outline.
    void hover(std::optional<QPointF> p);
    void wheel(double dx, double dy, QPointF p);
    void magnify(double scale, QPointF p);
    void magnifyEnd();
    // The context menu for the spot under x; none when it offers nothing.
    std::unique_ptr<QMenu> contextMenu(QPointF p);

    // Spectral mode is on and the alternate key is not held.
    bool painting() const;

private:
    AudioEditorModel& model_;
    double width_;
    double height_;
};

} // namespace zorv::ui
