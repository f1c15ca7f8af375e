#pragma once

// A paint device that draws nothing and counts what a paint asks of it, so a
// test can bound a paint's work by what it shows rather than by a timing.

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>

#include <cstdint>

namespace zorv::test {

class CountingPaintDevice : public QPaintDevice {
public:
    CountingPaintDevice(int width, int height)
        : width_(width)
        , height_(height)
    {
    }

    QPaintEngine* paintEngine() const override { return &engine_; }

    // Rectangles filled or outlined, and elements of the paths filled or stroked
    // (text is not counted).
    int64_t rects() const { return engine_.rects; }
    int64_t pathElements() const { return engine_.pathElements; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return width_;
        case PdmHeight:
            return height_;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        // Every feature, so that QPainter hands each call over as it is.
        Engine()
            : QPaintEngine(AllFeatures)
        {
        }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        Type type() const override { return User; }
        void drawRects(const QRectF*, int count) override { rects += count; }
        void drawRects(const QRect*, int count) override { rects += count; }
        void drawPath(const QPainterPath& path) override { pathElements += path.elementCount(); }
        void drawPolygon(const QPointF*, int count, PolygonDrawMode) override { pathElements += count; }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawTextItem(const QPointF&, const QTextItem&) override {}

        int64_t rects = 0;
        int64_t pathElements = 0;
    };

    int width_;
    int height_;
    mutable Engine engine_;
};

} // namespace zorv::test
