#pragma once

#include "dsp/eq/EqKnobID.h"
#include "ui/eq/EqBandStripLayout.h"
#include "ui/eq/EqKnob.h"
#include "ui/eq/EqLayout.h"
#include "ui/eq/EqTheme.h"
#include "ui/kit/ObservedPaint.h"
#include "ui/eq/EqWheelEditing.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace zorv {

class EqModel;

namespace ui {
class EditorButton;
}

// The bottom row of the equaliser panel: a column for the low cut, each of
// the four bands, the high cut and the output gain, with a power button per
// node (not the output) and a knob per parameter. A knob turns by a vertical
// drag (Shift: eight times finer) and goes back to its default on a double
// click; every edit copies the model's settings, changes one parameter and
// hands the copy to EqModel::set, and the node is the model's active node
// while a drag lasts. The knobs of a switched-off node are dimmed but work.
//
// The strip keeps no settings of its own: it repaints from the model.
class EqBandStrip : public QWidget {
public:
    EqBandStrip(EqModel& model, const EqLayout& layout, const EqTheme& theme, QWidget* parent = nullptr);
    ~EqBandStrip() override;

    // The pointer entered a knob (or began to drag it), or left it.
    std::function<void(EqKnobID)> onKnobEntered;
    std::function<void(EqKnobID)> onKnobLeft;

    void setTheme(const EqTheme& theme);

    // The columns as laid out for the current width.
    const std::vector<EqStripColumn>& columns() const;
    // Each knob's frame (knob and label) in the strip's coordinates.
    EqKnobFrames knobFrames() const;
    // The power button of node -2 ... 3, or null.
    ui::EditorButton* powerButton(int64_t node) const;

    static constexpr double dimOpacity = 0.45;
    static constexpr double letterSpacing = 0.6;
    static const char* const knobToolTip;

    // The metrics of the strip's fonts.
    static EqBandStripMetrics fontMetrics();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Drag {
        EqKnobID id;
        EqKnobDrag knob;
        QPointF start;
        bool doubleClick = false;
    };

    void relayout();
    void placePowerButtons();
    void refreshPower();
    void paintColumn(QPainter& painter, const EqStripColumn& column, const EqSettings& settings) const;
    EqKnob knobLook() const;
    const EqStripKnob* knobWhoseDialTakes(QPointF point) const;
    const EqStripKnob* knobFramed(QPointF point) const;
    void beginDrag(const EqStripKnob& knob, QPointF point, bool doubleClick);
    void changeDrag(QPointF point, bool shift);
    void hover(std::optional<QPointF> point);

    EqModel& model_;
    EqLayout layout_;
    EqTheme theme_;
    // Laid out again whenever the width differs from the last layout's, so
    // the columns are right even before a hidden strip gets its resize event.
    mutable std::vector<EqStripColumn> columns_;
    mutable int laidOutWidth_ = -1;
    std::vector<ui::EditorButton*> powerButtons_;
    std::optional<Drag> drag_;
    std::optional<EqKnobID> pointerKnob_;
    ui::ObservedPaint observedPaint_;
    ui::ObservedRefresh observedPower_;
};

} // namespace zorv
