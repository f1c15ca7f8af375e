#pragma once

#include "settings/AudioEditorTheme.h"
#include "ui/kit/ObservedPaint.h"
#include "ui/loop/JointLaneCache.h"

#include <QWidget>

#include <optional>

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

class PointerBridgeHost;

// The loop's end (left) running into its start (right), as a sampler plays
// the loop: the joint built from the model on every paint, drawn with the
// crossfade marked and the unfaded audio and the audio beyond each loop point
// dimmed behind it. Dragging a side moves that loop point, the wheel and a
// pinch change the half width, a double click brings back the default.
// Every change goes through the model; the only state of its own is the half
// width at the start of a pinch. No fixed size: it draws into what it gets.
class AudioEditorJointView final : public QWidget {
public:
    AudioEditorJointView(AudioEditorModel& model, const AudioEditorTheme& theme, QWidget* parent = nullptr);

    void setTheme(const AudioEditorTheme& theme);
    const AudioEditorTheme& theme() const { return theme_; }

    // The surface that takes the pointer (over the whole view).
    PointerBridgeHost* inputHost() const { return host_; }
    // The half width when the current pinch began; none between pinches.
    const std::optional<double>& magnifyStart() const { return magnifyStart_; }
    // How many lane drawings were rendered so far (for tests).
    int64_t laneRenderCount() const { return lanes_.renderCount(); }

    static const QString& toolTipText();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void installBridge();
    void pinch(double scale);

    AudioEditorModel& model_;
    AudioEditorTheme theme_;
    PointerBridgeHost* host_;
    std::optional<double> magnifyStart_;
    JointLaneCache lanes_;
    ObservedPaint observed_;
};

} // namespace zorv::ui
