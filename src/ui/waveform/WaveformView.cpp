/*
 * Shows a waveform from a cached image, so that repaints with nothing changed only copy pixels.
 * setSamples marks the image stale, paintEvent rebuilds it when needed, and the tracker supplies
 * the source, remade per model generation.
 */
#include "ui/waveform/WaveformView.h"

#include "ui/waveform/WaveformDrawing.h"

#include "editor/AudioEditorModel.h"

#include <QPainter>

#include <cmath>
#include <memory>

namespace zorv::ui {

WaveformView::WaveformView(QWidget* parent)
    : QWidget(parent)
{
    // Mouse events go to the widgets beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void WaveformView::setSamples(const WaveformSamples& samples)
{
    if (samples_ && *samples_ == samples)
        return;
    samples_ = samples;
    stale_ = true;
    update();
}

void WaveformView::paintEvent(QPaintEvent*)
{
    if (!samples_)
        return;
    const double ratio = devicePixelRatioF();
    // Rounded up so a fractional size is fully covered: 101 points at ratio 1.5 need 152 pixels.
    const QSize deviceSize(static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio)));
    if (stale_ || rendering_.size() != deviceSize || rendering_.devicePixelRatio() != ratio)
        rebuild(deviceSize, ratio);
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), rendering_);
}

void WaveformView::rebuild(QSize deviceSize, double ratio)
{
    rendering_ = QImage(deviceSize, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that drawing is in points and WaveformDrawing::paint sees
    // the ratio.
    rendering_.setDevicePixelRatio(ratio);
    rendering_.fill(Qt::transparent);
    QPainter painter(&rendering_);
    WaveformDrawing::paint(painter, QSizeF(size()), *samples_);
    painter.end();
    stale_ = false;
    ++rebuilds_;
}

const WaveformSource& WaveformSourceTracker::source(const AudioEditorModel& model)
{
    const int64_t generation = model.generation.get();
    const AudioEditorBuffer& buffer = model.buffer.get();
    const std::shared_ptr<const AudioEditorPeaks>& peaks = model.peaks.get();
    // Making a source walks the whole peak cache, hence once per generation.
    if (!source_ || source_->generation != generation)
        source_ = WaveformSource::make(buffer, peaks, generation);
    return *source_;
}

} // namespace zorv::ui
