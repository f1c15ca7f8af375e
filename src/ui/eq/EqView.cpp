/*
 * Builds the equaliser panel and keeps it in step with one model. Clicks and scroll events go out
 * to the model, and refresh reads the model back into the buttons' enabled states and the chip's
 * text. The hovered knob travels from the strip through setHoverKnob to the graph, and a press on
 * the graph clears it here through a callback. placeChildren lays out the buttons, graph and strip
 * and gathers the knob frames that wheel depends on, so a new size or apply title runs it again.
 */
#include "ui/eq/EqView.h"

#include "dsp/eq/EqModel.h"
#include "platform/text/NumberFormat.h"
#include "ui/buttons/EditorButton.h"
#include "ui/eq/EqBandStrip.h"
#include "ui/eq/EqResponseGraph.h"
#include "ui/eq/EqWheelProbe.h"
#include "ui/kit/ViewKit.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zorv {

namespace {

const char* const resetTip = "Every band, cut and the output gain back to their defaults";
const char* const closeTip = "Close the EQ: nothing is written into the audio (the settings stay for next time)";
const char* const applyTip = "Write the EQ into the audio (undoable), then close it";
const char* const chipTip = "Display range of the graph";

ui::EditorButtonLook topBarLook(const EqTheme& theme, const EqLayout& layout)
{
    return theme.buttonLook(layout.buttonHeight, layout.buttonPadding, std::nullopt);
}

ui::EditorButtonLook chipLook(const EqTheme& theme)
{
    return theme.buttonLook(EqView::chipHeight, EqView::chipPadding, EqView::chipMinWidth);
}

ui::EditorButtonLabel chipLabel(double dbRange)
{
    return ui::EditorButtonLabel::text(EqView::dbRangeText(dbRange),
                                       ui::monospacedDigitsFont(EqView::chipFontSize, ui::FontWeight::semibold));
}

ui::EditorButton* makeButton(const ui::EditorButtonLook& look, ui::EditorButtonLabel label, const QString& text,
                             const char* tip, std::function<void()> action, QWidget* parent)
{
    // The pointer is kept without a matching delete: the Qt parent owns the button and destroys
    // it.
    auto* button = new ui::EditorButton(look, std::move(label), parent);
    button->setText(text); // not drawn (the label is): for lookups and accessibility
    button->setToolTip(QString::fromUtf8(tip));
    button->setAction(std::move(action));
    return button;
}

} // namespace

EqView::EqView(EqModel& model, const EqTheme& theme, const QString& applyTitle, const EqLayout& layout,
               QWidget* parent)
    : QWidget(parent),
      model_(model),
      theme_(theme),
      layout_(layout),
      applyTitle_(applyTitle),
      wheel_(std::make_unique<EqWheelEditing>(model, layout)),
      observed_(this, [this] { refresh(); })
{
    // Reads the member layout_, not the constructor's parameter, as do the button actions below,
    // which run long after the parameters are gone.
    const auto title = [this](const QString& text) { return ui::EditorButtonLabel::title(text, layout_.buttonFontSize); };
    reset_ = makeButton(topBarLook(theme_, layout_), title(QStringLiteral("Reset")), QStringLiteral("Reset"), resetTip,
                        [this] { model_.set(EqSettings{}); }, this);
    close_ = makeButton(topBarLook(theme_, layout_), title(QStringLiteral("Close")), QStringLiteral("Close"), closeTip,
                        [this] {
                            if (model_.onClose)
                                model_.onClose();
                        },
                        this);
    apply_ = makeButton(topBarLook(theme_, layout_), title(applyTitle_), applyTitle_, applyTip,
                        [this] {
                            if (model_.onApply)
                                model_.onApply();
                        },
                        this);
    // Made before the graph, because makeGraph hands chip_ over and the graph becomes its parent.
    chip_ = makeButton(chipLook(theme_), chipLabel(model_.dbRange.peek()), dbRangeText(model_.dbRange.peek()), chipTip,
                       [this] { model_.cycleDbRange(); }, this);

    graph_ = makeGraph();
    strip_ = new EqBandStrip(model_, layout_, theme_, this);
    strip_->onKnobEntered = [this](EqKnobID id) { setHoverKnob(id); };
    strip_->onKnobLeft = [this](EqKnobID id) {
        // When the pointer moves straight to another knob, the new knob's enter may come before
        // the old one's leave. The comparison keeps that late leave from clearing the new knob.
        if (hoverKnob_ == id)
            setHoverKnob(std::nullopt);
    };

    probe_ = new EqWheelProbe(this);
    probe_->onWheel = [this](QPointF point, double deltaY, bool shift) { wheel(point, deltaY, shift); };

    // The strip must exist by now, since its knob frames are collected here. Observing starts last
    // because refresh uses the buttons, the chip and the graph without null checks.
    placeChildren();
    observed_.start();
}

EqView::~EqView() = default;

// The one place that picks the widget in the graph's slot.
QWidget* EqView::makeGraph()
{
    auto* graph = new EqResponseGraph(model_, layout_, theme_, this);
    graph->setDbRangeChip(chip_);
    // Resets the member directly: the graph has already cleared its own copy when it calls this,
    // so going through setHoverKnob would only send the same value back.
    graph->onHoverKnobCleared = [this] { hoverKnob_.reset(); };
    return graph;
}

void EqView::setApplyTitle(const QString& title)
{
    if (title == applyTitle_)
        return;
    applyTitle_ = title;
    apply_->setText(title);
    apply_->setLabel(ui::EditorButtonLabel::title(title, layout_.buttonFontSize));
    // The apply button is anchored at the right, so a new title width moves both its left edge and
    // the Close button beside it.
    placeChildren();
}

void EqView::setTheme(const EqTheme& theme)
{
    // Stored first, because the looks below are built from the member.
    theme_ = theme;
    for (ui::EditorButton* button : {reset_, close_, apply_})
        button->setLook(topBarLook(theme_, layout_));
    chip_->setLook(chipLook(theme_));
    // The slot is held as a plain QWidget, so the cast finds the graph's own methods; a widget of
    // another type there is passed over.
    if (auto* graph = dynamic_cast<EqResponseGraph*>(graph_))
        graph->setTheme(theme_);
    strip_->setTheme(theme_);
    update();
}

QString EqView::dbRangeText(double dbRange)
{
    // Truncated to a whole number; a range beyond what an integer holds
    // never comes from the model, but must not be undefined either.
    const double whole = std::isfinite(dbRange) ? std::trunc(dbRange) : 0.0;
    // The bounds lie inside the range of long long, about 9.22e18 either way, which keeps the cast
    // defined. A range of 20.7 reads "20dB" and a NaN reads "0dB".
    const auto value = static_cast<long long>(std::clamp(whole, -9.0e18, 9.0e18));
    return QString::fromStdString(platform::formatC("%lld", value)) + QStringLiteral("dB");
}

void EqView::wheel(QPointF point, double deltaY, bool shift)
{
    // The frames must belong to the same layout as the size passed with them; placeChildren renews
    // them on each resize.
    wheel_->wheel(point, deltaY, QSizeF(size()), shift, knobFrames_);
}

void EqView::setHoverKnob(std::optional<EqKnobID> knob)
{
    hoverKnob_ = knob;
    if (auto* graph = dynamic_cast<EqResponseGraph*>(graph_))
        graph->setHoverKnob(knob);
}

void EqView::refresh()
{
    const EqSettings& settings = model_.settings();
    reset_->setEnabled(!model_.isDefault());
    apply_->setEnabled(!settings.isTransparent());
    const double range = model_.dbRange.get();
    const QString text = dbRangeText(range);
    // Compared as text, so a change that leaves the whole number alone, such as 20 to 20.4, does
    // not rebuild the label.
    if (chip_->text() != text) {
        chip_->setText(text);
        chip_->setLabel(chipLabel(range));
        // The chip is sized before the graph places it, since its left edge is worked out from its
        // width.
        chip_->adjustSize();
        if (auto* graph = dynamic_cast<EqResponseGraph*>(graph_))
            graph->setDbRangeChip(chip_); // places it again for its new width
    }
}

void EqView::placeChildren()
{
    const double w = width();
    const double h = height();
    const double graphHeight = layout_.graphHeight(h);
    // Centres the buttons in the bar: (40 - 24) / 2 puts them 8 points down with the default
    // metrics.
    const double buttonTop = (layout_.topBarHeight - layout_.buttonHeight) / 2;
    const auto place = [](QWidget* widget, double x, double y) {
        widget->adjustSize();
        widget->move(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    };
    place(reset_, layout_.sideMargin, buttonTop);
    // Both widths are needed before either position is known, as the row is laid out from the
    // right edge. In a view 600 wide, an apply button of 60 starts at 530, and a Close button of
    // 50 then starts at 530 - 7 - 50 = 473.
    apply_->adjustSize();
    close_->adjustSize();
    const double applyX = w - layout_.sideMargin - apply_->width();
    place(apply_, applyX, buttonTop);
    place(close_, applyX - layout_.buttonGap - close_->width(), buttonTop);

    // toAlignedRect rounds outwards to whole pixels, so with fractional metrics the graph and the
    // strip may overlap by a pixel but leave no gap between them.
    graph_->setGeometry(QRectF(0, layout_.topBarHeight, w, graphHeight).toAlignedRect());
    strip_->setGeometry(QRectF(0, layout_.topBarHeight + graphHeight, w, layout_.bandRowHeight).toAlignedRect());

    // The knobs report their frames in the view's coordinates, replaced
    // whole whenever the layout changes.
    EqKnobFrames frames;
    // Shifts each frame from the strip's coordinates by the strip's position, so this has to
    // follow the strip's setGeometry above.
    for (const auto& [id, frame] : strip_->knobFrames())
        frames[id] = frame.translated(strip_->pos());
    knobFrames_ = std::move(frames);
}

void EqView::resizeEvent(QResizeEvent*)
{
    placeChildren();
}

void EqView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Fills the whole view, though mainly the top bar's part stays visible: the graph and the
    // strip are children and are drawn over the rest.
    painter.fillRect(rect(), theme_.topbarBg);
}

} // namespace zorv
