#pragma once

#include "dsp/eq/EqKnobID.h"
#include "ui/eq/EqGraphEditing.h"
#include "ui/eq/EqLayout.h"
#include "ui/eq/EqTheme.h"
#include "ui/kit/ObservedPaint.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace zorv {

class EqModel;

// The equaliser panel's response graph: the summed response and the single
// cuts and bands over a logarithmic frequency axis, the analyser spectra
// behind them, a handle per cut and band, the dB ruler on the right and a
// readout of the node being edited or hovered. A press anywhere grabs the
// nearest handle and drags it; a double click toggles it (EqGraphEditing).
//
// It repaints whenever a model property it drew from changes.
class EqResponseGraph : public QWidget {
public:
    EqResponseGraph(EqModel& model, const EqLayout& layout, const EqTheme& theme, QWidget* parent = nullptr);

    // The knob under the pointer in the band strip: its node shows in the
    // readout while no node is being edited.
    void setHoverKnob(std::optional<EqKnobID> knob);
    std::optional<EqKnobID> hoverKnob() const { return hoverKnob_; }
    // Called when a press on the graph clears the hovered knob, so the panel
    // can forget it too.
    std::function<void()> onHoverKnobCleared;

    // A new theme (the panel's theme was rebuilt): repaints.
    void setTheme(const EqTheme& theme);

    // Takes the dB-range chip as a child, placed with its right edge 4 points
    // left of the ruler and its top 6 points down, again whenever the graph or
    // the chip changes size. Clicks on the chip stay the chip's; they never
    // start a graph drag.
    void setDbRangeChip(QWidget* chip);

    // The grid of the graph's current size and the model's dB range.
    EqGrid grid() const;

    const EqGraphEditing& editing() const { return editing_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void press(QMouseEvent* event, bool secondClick);
    void placeChip();

    EqModel& model_;
    EqLayout layout_;
    EqTheme theme_;
    EqGraphEditing editing_;
    ui::ObservedPaint observed_;
    std::optional<EqKnobID> hoverKnob_;
    QPointer<QWidget> chip_;
    // The press of the drag under way, and whether it is a double click's second.
    std::optional<QPointF> pressPoint_;
    // The button of the drag in progress: the left one, or the middle one,
    // which drags finely as Alt does (many window managers keep Alt-drag).
    Qt::MouseButton pressButton_ = Qt::LeftButton;
    bool secondClick_ = false;
};

} // namespace zorv
