#pragma once

#include "settings/AudioEditorTheme.h"
#include "ui/kit/AudioEditorLayout.h"
#include "ui/kit/ObservedPaint.h"

#include <QRectF>
#include <QWidget>

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

class AudioEditorTimeRuler;
class AudioEditorSideRuler;
class AudioEditorWaveArea;

// Where the body's pieces go in a body of `width` × `height` points: the
// time ruler along the top, the side ruler down the left, the corner where
// they meet and the wave area in the rest (each at least 1 point).
struct AudioEditorBodyFrames {
    QRectF corner;
    QRectF timeRuler;
    QRectF sideRuler;
    QRectF waveArea;

    static AudioEditorBodyFrames of(const AudioEditorLayout& layout, double width, double height);
};

// The editor body between the bars: a "ruler_bg" fill behind the rulers and
// the corner label, with the time ruler, the side ruler and the wave area
// laid over it.
class AudioEditorBody : public QWidget {
public:
    AudioEditorBody(AudioEditorModel& model, const AudioEditorTheme& theme, const AudioEditorLayout& layout,
                    QWidget* parent = nullptr);

    void setTheme(const AudioEditorTheme& theme);

    AudioEditorTimeRuler& timeRuler() const { return *timeRuler_; }
    AudioEditorSideRuler& sideRuler() const { return *sideRuler_; }
    AudioEditorWaveArea& waveArea() const { return *waveArea_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AudioEditorModel& model_;
    AudioEditorTheme theme_;
    AudioEditorLayout layout_;
    ObservedPaint observed_{this};
    AudioEditorTimeRuler* timeRuler_ = nullptr;
    AudioEditorSideRuler* sideRuler_ = nullptr;
    AudioEditorWaveArea* waveArea_ = nullptr;
};

} // namespace zorv::ui
