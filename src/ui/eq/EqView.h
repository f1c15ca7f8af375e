#pragma once

#include "dsp/eq/EqKnobID.h"
#include "ui/eq/EqLayout.h"
#include "ui/eq/EqTheme.h"
#include "ui/eq/EqWheelEditing.h"
#include "ui/kit/ObservedPaint.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace zorv {

class EqModel;
class EqBandStrip;
class EqWheelProbe;

namespace ui {
class EditorButton;
}

// The content of a document's equaliser panel, top to bottom: a bar with
// Reset at the left and Close and the apply button at the right, the
// response graph with its dB-range chip, and the band strip with the knobs;
// the scroll wheel edits anywhere over it. It reaches the document only
// through the model: EqModel::set for every edit, and the model's onClose
// and onApply callbacks (each called only when set).
class EqView : public QWidget {
public:
    EqView(EqModel& model, const EqTheme& theme, const QString& applyTitle, const EqLayout& layout = {},
           QWidget* parent = nullptr);
    ~EqView() override;

    // "Apply to Selection" while the editor has a selection, else "Apply".
    void setApplyTitle(const QString& title);
    // Another theme was chosen: every part redraws with it.
    void setTheme(const EqTheme& theme);

    const EqLayout& layout() const { return layout_; }
    // The knob under the pointer, shown in the graph's readout.
    const std::optional<EqKnobID>& hoverKnob() const { return hoverKnob_; }
    // The knobs' frames in the view's coordinates.
    const EqKnobFrames& knobFrames() const { return knobFrames_; }

    ui::EditorButton* resetButton() const { return reset_; }
    ui::EditorButton* closeButton() const { return close_; }
    ui::EditorButton* applyButton() const { return apply_; }
    ui::EditorButton* dbRangeChip() const { return chip_; }
    QWidget* graph() const { return graph_; }
    EqBandStrip* bandStrip() const { return strip_; }

    // One scroll event at `point` (view coordinates): what the wheel probe calls.
    void wheel(QPointF point, double deltaY, bool shift);

    static constexpr double chipHeight = 20;
    static constexpr double chipPadding = 7;
    static constexpr double chipMinWidth = 20;
    static constexpr double chipFontSize = 8;
    // The chip's text: the range in whole dB and "dB", as "20dB".
    static QString dbRangeText(double dbRange);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeGraph();
    void placeChildren();
    void refresh();
    void setHoverKnob(std::optional<EqKnobID> knob);

    EqModel& model_;
    EqTheme theme_;
    EqLayout layout_;
    QString applyTitle_;
    EqKnobFrames knobFrames_;
    std::optional<EqKnobID> hoverKnob_;
    ui::EditorButton* reset_ = nullptr;
    ui::EditorButton* close_ = nullptr;
    ui::EditorButton* apply_ = nullptr;
    ui::EditorButton* chip_ = nullptr;
    QWidget* graph_ = nullptr;
    EqBandStrip* strip_ = nullptr;
    EqWheelProbe* probe_ = nullptr;
    std::unique_ptr<EqWheelEditing> wheel_;
    ui::ObservedRefresh observed_;
};

} // namespace zorv
