#pragma once

#include "settings/AudioEditorTheme.h"
#include "ui/kit/ObservedPaint.h"

#include <QWidget>

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

class PointerBridgeHost;

// The time axis above the wave area: round times or frame numbers and the
// marker triangles. It paints what the model shows (repainting when any of
// it changes). A click switches the time unit, a vertical drag zooms around
// the pressed point while sideways motion scrolls, the wheel and the pinch
// zoom and scroll as over the wave area.
class AudioEditorTimeRuler : public QWidget {
public:
    static constexpr const char* toolTipText =
        "Click: seconds / samples. Drag down / up: zoom in / out, sideways: scroll.";

    AudioEditorTimeRuler(AudioEditorModel& model, const AudioEditorTheme& theme, QWidget* parent = nullptr);

    void setTheme(const AudioEditorTheme& theme);
    AudioEditorModel& model() const { return model_; }
    PointerBridgeHost& input() const { return *input_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void installInput();

    AudioEditorModel& model_;
    AudioEditorTheme theme_;
    ObservedPaint observed_{this};
    PointerBridgeHost* input_ = nullptr;
};

// The ruler left of the wave area: dB marks on every lane, or in spectral
// mode the frequency marks; it takes no input.
class AudioEditorSideRuler : public QWidget {
public:
    AudioEditorSideRuler(AudioEditorModel& model, const AudioEditorTheme& theme, QWidget* parent = nullptr);

    void setTheme(const AudioEditorTheme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AudioEditorModel& model_;
    AudioEditorTheme theme_;
    ObservedPaint observed_{this};
};

} // namespace zorv::ui
