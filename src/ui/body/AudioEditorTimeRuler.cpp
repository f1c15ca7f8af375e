/*
 * Provides two ruler widgets that paint from the model inside an observation scope, so a change in
 * what they read brings a repaint. The time ruler lays an input host over its whole area, whose
 * handlers pass presses, drags, wheel and pinch to the zoom gestures together with the model. The
 * side ruler takes no mouse input and picks its drawing by the spectral mode. The theme is a plain
 * copy outside the observed model, so setTheme() asks for the repaint itself.
 */
#include "ui/body/AudioEditorTimeRuler.h"

#include "editor/AudioEditorModel.h"
#include "ui/body/AudioEditorRulerPaint.h"
#include "ui/body/AudioEditorWaveAreaGeometry.h"
#include "ui/body/AudioEditorZoomGestures.h"
#include "ui/pointer/PointerBridge.h"

#include <QPainter>

namespace zorv::ui {

AudioEditorTimeRuler::AudioEditorTimeRuler(AudioEditorModel& model, const AudioEditorTheme& theme, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , theme_(theme)
{
    setToolTip(QString::fromLatin1(toolTipText));
    input_ = new PointerBridgeHost(this);
    input_->setToolTip(QString::fromLatin1(toolTipText));
    // These first handlers hold the width from before any layout; resizeEvent() replaces them once
    // the ruler gets its size.
    installInput();
}

// The handlers capture the ruler's width, so they are made again on resize.
void AudioEditorTimeRuler::installInput()
{
    namespace Z = AudioEditorZoomGestures;
    // The handlers keep this pointer, so the model has to outlive the input host.
    AudioEditorModel* model = &model_;
    const double w = width();
    PointerBridge bridge;
    bridge.cursor = PointerBridge::Cursor::zoom;
    bridge.onDown = [model, w](QPointF p, bool) { Z::rulerPress(*model, p, w); };
    bridge.onDrag = [model, w](QPointF p) { Z::rulerDrag(*model, p, w); };
    bridge.onUp = [model] { Z::rulerRelease(*model); };
    bridge.onCancel = [model] { Z::rulerCancel(*model); };
    bridge.onWheel = [model, w](double dx, double dy, QPointF p) { Z::wheelZoomPan(*model, dx, dy, p, w); };
    bridge.wheelInPoints = true;
    bridge.onMagnify = [model, w](double scale, QPointF p) { Z::magnifyZoom(*model, scale, p, w); };
    bridge.onMagnifyEnd = [model] { Z::magnifyEnded(*model); };
    bridge.onDoubleClick = [](QPointF) {};
    bridge.contextMenu = [](QPointF) -> QMenu* { return nullptr; };
    bridge.onRightDown = [](QPointF) { return false; };
    input_->setBridge(std::move(bridge));
    input_->setHoverCursor(HoverCursor{PointerBridge::Cursor::zoom, {}, {}, {}});
}

void AudioEditorTimeRuler::resizeEvent(QResizeEvent*)
{
    // The host's area and the captured width have to change together, or the gestures would get
    // positions and a width that do not match.
    input_->setGeometry(rect());
    installInput();
}

void AudioEditorTimeRuler::setTheme(const AudioEditorTheme& theme)
{
    theme_ = theme;
    update();
}

void AudioEditorTimeRuler::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    observed_.run([&] {
        // The triangles line up with the wave area's columns as long as both widgets have the same
        // width, which AudioEditorBodyFrames gives them.
        const auto markers = AudioEditorWaveAreaGeometry::markerXs(model_, width());
        paintTimeRuler(painter, size(), model_, theme_, markers);
    });
}

AudioEditorSideRuler::AudioEditorSideRuler(AudioEditorModel& model, const AudioEditorTheme& theme, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , theme_(theme)
{
    // Mouse events go to the parent as if this widget were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AudioEditorSideRuler::setTheme(const AudioEditorTheme& theme)
{
    theme_ = theme;
    update();
}

void AudioEditorSideRuler::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    observed_.run([&] {
        if (model_.spectralEnabled.get())
            paintFrequencyRuler(painter, size(), model_, theme_);
        else
            paintLevelRuler(painter, size(), model_, theme_);
    });
}

} // namespace zorv::ui
