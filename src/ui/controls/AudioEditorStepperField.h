#pragma once

#include "ui/controls/AudioEditorScrollCatcher.h"
#include "ui/controls/StepperGesture.h"
#include "ui/controls/ValueBinding.h"
#include "ui/kit/ObservedPaint.h"

#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

namespace zorv {
struct AudioEditorLayout;
struct AudioEditorTheme;
} // namespace zorv

namespace zorv::ui {

// The editor's control for a bounded integer setting: a small rounded box
// showing the value's text and an up-and-down chevron, changed by dragging up
// or down (finer with Shift where the field has a fine step), by the scroll
// wheel where it scrolls, and put back to its reset value by a double click.
// It never edits text. The value is read through the binding while painting,
// so the field repaints whenever the bound property changes.
class AudioEditorStepperField final : public QWidget {
public:
    using Format = std::function<QString(int64_t)>;

    struct Look {
        QColor bg;
        QColor text;
        double radius = 2.0;
        double height = 24.0;
        // A clear colour draws no visible border.
        QColor border = Qt::transparent;
        bool scrolls = false;
        // Absent: as wide as the wider of the formatted bounds needs.
        std::optional<double> width;
        double padding = 12.0;
    };

    // The look of a stepper in the editor's bars and panels: a top-bar
    // button's colours and height, 96 wide, scrolled by the wheel.
    static Look barLook(const AudioEditorTheme& theme, const AudioEditorLayout& layout);

    // Precise scrolling: this many points make one step, whatever pointsPerStep is.
    static constexpr double scrollPointsPerStep = 12.0;
    static constexpr double textPixelSize = 12.0;
    static constexpr double chevronPixelSize = 7.0;
    static constexpr double chevronGap = 6.0;

    AudioEditorStepperField(ValueBinding<int64_t> value, StepperRule rule, Format format, Look look,
                            QWidget* parent = nullptr);

    // Where the time and the Shift key come from (tests inject their own).
    void setClock(StepperGesture::Clock clock);
    void setShiftSource(StepperGesture::ShiftSource shiftDown);

    const StepperRule& rule() const { return gesture_.rule(); }
    const Look& look() const { return look_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The paint, as a function of a painter and a size.
    void draw(QPainter& painter, QSizeF size) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    double naturalTextWidth() const;

    ValueBinding<int64_t> value_;
    Format format_;
    Look look_;
    StepperGesture::ShiftSource shiftDown_;
    StepperGesture::Clock clock_;
    StepperGesture gesture_;
    AudioEditorScrollCatcher catcher_;
    std::optional<QPointF> pressPoint_;
    ObservedPaint observed_;
    int lastHintWidth_ = -1;
};

// The box of the field's up-and-down chevron at a pixel size.
QSizeF chevronSize(double pixelSize);

} // namespace zorv::ui
