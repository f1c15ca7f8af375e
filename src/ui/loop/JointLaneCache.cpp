/*
 * Keeps the waveform images of the last paint, so that a lane with the same samples, pixel size
 * and ratio is copied instead of rendered again.
 */
#include "ui/loop/JointLaneCache.h"

#include "ui/waveform/WaveformDrawing.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zorv::ui {

void JointLaneCache::begin()
{
    previous_ = std::move(current_);
    // A moved-from vector has no promised content, so it is emptied explicitly.
    current_.clear();
}

void JointLaneCache::end()
{
    previous_.clear();
}

void JointLaneCache::draw(QPainter& painter, const QRectF& lane, const WaveformSamples& samples)
{
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounded up so the lane's edge is not cut off: 100.5 wide at ratio 1.5 is 150.75, so 151
    // pixels.
    const QSize deviceSize(static_cast<int>(std::ceil(lane.width() * ratio)),
                           static_cast<int>(std::ceil(lane.height() * ratio)));
    const auto same = std::find_if(previous_.begin(), previous_.end(), [&](const Entry& entry) {
        return entry.samples == samples && entry.deviceSize == deviceSize && entry.ratio == ratio;
    });
    if (same != previous_.end()) {
        current_.push_back(std::move(*same));
        // The entry was moved out and must not match again; two equal lanes each keep their own
        // image.
        previous_.erase(same);
    } else {
        Entry entry{samples, deviceSize, ratio, QImage(deviceSize, QImage::Format_ARGB32_Premultiplied)};
        entry.image.setDevicePixelRatio(ratio);
        // A new QImage holds undefined pixels.
        entry.image.fill(Qt::transparent);
        QPainter imagePainter(&entry.image);
        WaveformDrawing::paint(imagePainter, lane.size(), samples);
        imagePainter.end();
        ++renders_;
        current_.push_back(std::move(entry));
    }
    painter.drawImage(lane.topLeft(), current_.back().image);
}

} // namespace zorv::ui
