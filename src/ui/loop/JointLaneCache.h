#pragma once

#include "ui/waveform/WaveformSamples.h"

#include <QImage>
#include <QRectF>

#include <cstdint>
#include <vector>

class QPainter;

namespace zorv::ui {

// The joint view's renderings of its lane drawings, one per lane and layer.
// A drawing is rendered again only when it differs by its equality (the
// joint's change token, channel, window, colour, gain) or its size or pixel
// ratio changed; otherwise the kept image is copied. One paint pass runs
// between begin() and end(): renderings the pass did not use are dropped.
class JointLaneCache {
public:
    void begin();
    void draw(QPainter& painter, const QRectF& lane, const WaveformSamples& samples);
    void end();

    // How many renderings were made so far (for tests).
    int64_t renderCount() const { return renders_; }

private:
    struct Entry {
        WaveformSamples samples;
        QSize deviceSize;
        double ratio = 1.0;
        QImage image;
    };
    std::vector<Entry> previous_;
    std::vector<Entry> current_;
    int64_t renders_ = 0;
};

} // namespace zorv::ui
