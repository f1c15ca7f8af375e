#pragma once

#include "settings/AudioEditorTheme.h"
#include "ui/kit/ObservedPaint.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

class AudioEditorWaveGestures;
class PlayheadOverlay;
class PointerBridgeHost;
class SpectrumHost;
class WaveformView;
class WaveformSourceTracker;

// The rectangle that shows the audio: one lane per channel (or the
// spectrogram in spectral mode) with the selection, the time grid, the
// markers, the cursor and its resize badge. It keeps no state of its own but
// the selection's fade-out: everything else is read from the model while it
// paints, so it repaints whenever any of that changes.
class AudioEditorWaveArea : public QWidget {
public:
    // How long a cleared selection takes to fade out.
    static constexpr int fadeMilliseconds = 500;

    AudioEditorWaveArea(AudioEditorModel& model, const AudioEditorTheme& theme, QWidget* parent = nullptr);
    ~AudioEditorWaveArea() override;

    void setTheme(const AudioEditorTheme& theme);
    AudioEditorModel& model() const { return model_; }
    const AudioEditorTheme& theme() const { return theme_; }

    // The opacity the selection highlight is drawn with now.
    double highlightOpacity() const { return highlightOpacity_; }

    // The pointer handlers for the area's current size.
    AudioEditorWaveGestures gestures() const;

    // The input layer over everything.
    PointerBridgeHost& input() const { return *input_; }

    // The lanes' waveform views, top to bottom (for tests).
    const std::vector<WaveformView*>& waveformViews() const { return waveforms_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followSelection();
    void followMode();
    void followLanes();
    void placeLanes();
    void followInput();

    AudioEditorModel& model_;
    AudioEditorTheme theme_;
    ObservedPaint observed_{this};
    ObservedCanvas* backMarks_ = nullptr;
    ObservedCanvas* lanes_ = nullptr;
    SpectrumHost* spectrum_ = nullptr;
    ObservedCanvas* spectralOverlay_ = nullptr;
    ObservedCanvas* frontMarks_ = nullptr;
    ObservedCanvas* cursor_ = nullptr;
    PlayheadOverlay* playheads_ = nullptr;
    ObservedCanvas* brush_ = nullptr;
    PointerBridgeHost* input_ = nullptr;
    std::vector<WaveformView*> waveforms_;
    std::unique_ptr<WaveformSourceTracker> sources_;
    QVariantAnimation* fade_ = nullptr;
    double highlightOpacity_ = 0.0;
    bool hadSelection_ = false;
    ObservedRefresh selectionRefresh_;
    ObservedRefresh modeRefresh_;
    ObservedRefresh lanesRefresh_;
    ObservedRefresh inputRefresh_;
};

} // namespace zorv::ui
