#pragma once

#include "settings/AudioEditorTheme.h"
#include "ui/kit/ObservedPaint.h"
#include "ui/marks/LoopMarks.h"
#include "ui/marks/SliceMarks.h"
#include "ui/pointer/PointerBridge.h"
#include "ui/view/AudioEditorOverviewGeometry.h"
#include "ui/waveform/WaveformView.h"

#include <QWidget>

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

// The whole file at a glance above the editor body: the waveform of all
// channels, the selection, the cursor, the playheads and, while the wave
// area is zoomed in, the part of the file it shows. A press or drag moves the
// visible window, the wheel zooms about the pointer (vertical) or pans
// (horizontal), a double click shows the whole file.
//
// Four layers: this widget paints what lies under the waveform (with the
// slice and loop marks' back layers), a waveform view draws the samples
// (rebuilt only when they change), a canvas draws the marks' front layers,
// the window, the cursor and the playheads, and a pointer bridge on top takes
// all pointer input (and carries the tooltip).
class AudioEditorOverview final : public QWidget {
    Q_OBJECT

public:
    AudioEditorOverview(AudioEditorModel& model, const AudioEditorTheme& theme, QWidget* parent = nullptr);

    static QString toolTipText();

    const AudioEditorOverviewGestures& gestures() const { return gestures_; }
    const WaveformView& waveform() const { return *waveform_; }
    PointerBridgeHost& input() const { return *input_; }

    // The marks over the whole strip, without fades: the slices while the
    // slicer is on, the shown loop while loop editing is on; none otherwise.
    static std::optional<std::vector<SliceMarks::Mark>> sliceMarks(const AudioEditorModel& model,
                                                                   const AudioEditorOverviewGeometry& geometry);
    static std::optional<LoopMarks::Marks> loopMarks(const AudioEditorModel& model,
                                                     const AudioEditorOverviewGeometry& geometry);

    // What lies under and over the waveform, for a strip of `size`.
    static void paintBelow(QPainter& painter, QSizeF size, const AudioEditorModel& model,
                           const AudioEditorTheme& theme);
    static void paintAbove(QPainter& painter, QSizeF size, const AudioEditorModel& model,
                           const AudioEditorTheme& theme);

    // Vertical inset of the waveform at the top and the bottom.
    static constexpr double waveformInset = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshWaveform();
    PointerBridge bridge();

    AudioEditorModel& model_;
    AudioEditorTheme theme_;
    AudioEditorOverviewGestures gestures_;
    WaveformView* waveform_;
    ObservedCanvas* above_;
    PointerBridgeHost* input_;
    WaveformSourceTracker sources_;
    ObservedPaint observed_;
    ObservedRefresh waveformRefresh_;
};

} // namespace zorv::ui
