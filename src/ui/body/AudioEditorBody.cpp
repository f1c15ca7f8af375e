/*
 * Splits the editor body into a corner, two rulers and a wave area, and keeps the three child
 * widgets in those frames. A resize computes the frames and places the children, while painting
 * computes them again from the same layout and size to draw just the background and the corner
 * label. The rulers hold their own copies of the theme, so a new theme has to be handed down to
 * them.
 */
#include "ui/body/AudioEditorBody.h"

#include "editor/AudioEditorModel.h"
#include "ui/body/AudioEditorRulerPaint.h"
#include "ui/body/AudioEditorTimeRuler.h"
#include "ui/body/AudioEditorWaveArea.h"
#include "ui/kit/ViewKit.h"

#include <QPainter>

#include <algorithm>

namespace zorv::ui {

AudioEditorBodyFrames AudioEditorBodyFrames::of(const AudioEditorLayout& layout, double width, double height)
{
    const double lw = layout.levelRulerWidth;
    const double th = layout.timeRulerHeight;
    // The lower limit keeps the size positive: 50 points of width beside a 60-point ruler still
    // give a wave area 1 point wide, which then lies past the body's edge.
    const double ww = std::max(1.0, width - lw);
    const double wh = std::max(1.0, height - th);
    return {QRectF(0, 0, lw, th), QRectF(lw, 0, ww, th), QRectF(0, th, lw, wh), QRectF(lw, th, ww, wh)};
}

AudioEditorBody::AudioEditorBody(AudioEditorModel& model, const AudioEditorTheme& theme,
                                 const AudioEditorLayout& layout, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , theme_(theme)
    , layout_(layout)
{
    // Passing this as the parent gives Qt ownership of the children, so the raw pointers are never
    // deleted here.
    timeRuler_ = new AudioEditorTimeRuler(model, theme, this);
    sideRuler_ = new AudioEditorSideRuler(model, theme, this);
    waveArea_ = new AudioEditorWaveArea(model, theme, this);
}

void AudioEditorBody::setTheme(const AudioEditorTheme& theme)
{
    theme_ = theme;
    timeRuler_->setTheme(theme);
    sideRuler_->setTheme(theme);
    waveArea_->setTheme(theme);
    update();
}

void AudioEditorBody::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The corner text depends on the spectral mode, so it has to be read inside the scope for a
    // mode switch to repaint it.
    observed_.run([&] {
        painter.fillRect(rect(), themeColor(theme_, AudioEditorThemeColor::rulerBg));
        const auto frames = AudioEditorBodyFrames::of(layout_, width(), height());
        painter.translate(frames.corner.topLeft());
        paintRulerCorner(painter, frames.corner.size(), model_, theme_);
    });
}

void AudioEditorBody::resizeEvent(QResizeEvent*)
{
    // Widgets are placed on whole points; the layout's sizes are whole.
    const auto frames = AudioEditorBodyFrames::of(layout_, width(), height());
    timeRuler_->setGeometry(frames.timeRuler.toAlignedRect());
    sideRuler_->setGeometry(frames.sideRuler.toAlignedRect());
    waveArea_->setGeometry(frames.waveArea.toAlignedRect());
}

} // namespace zorv::ui
