#include "ui/eq/EqResponseGraph.h"

#include "dsp/eq/EqModel.h"
#include "ui/eq/EqGraphGeometry.h"
#include "ui/eq/EqGraphPainter.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace zorv {

namespace {

// The keys held at this very event: a drag reads them afresh each time. A
// drag with the middle button is fine throughout, as with Alt held.
EqGraphModifiers modifiersOf(const QMouseEvent& event, Qt::MouseButton dragButton)
{
    const Qt::KeyboardModifiers held = event.modifiers();
    return {held.testFlag(Qt::ShiftModifier), held.testFlag(Qt::AltModifier) || dragButton == Qt::MiddleButton};
}

} // namespace

EqResponseGraph::EqResponseGraph(EqModel& model, const EqLayout& layout, const EqTheme& theme, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , layout_(layout)
    , theme_(theme)
    , editing_(model)
    , observed_(this)
{
    editing_.onPress = [this] {
        const bool had = hoverKnob_.has_value();
        setHoverKnob(std::nullopt);
        if (had && onHoverKnobCleared)
            onHoverKnobCleared();
    };
}

void EqResponseGraph::setHoverKnob(std::optional<EqKnobID> knob)
{
    if (hoverKnob_ == knob)
        return;
    hoverKnob_ = knob;
    update();
}

void EqResponseGraph::setTheme(const EqTheme& theme)
{
    theme_ = theme;
    update();
}

void EqResponseGraph::setDbRangeChip(QWidget* chip)
{
    if (chip_ == chip) {
        placeChip();
        return;
    }
    if (chip_)
        chip_->removeEventFilter(this);
    chip_ = chip;
    if (chip_) {
        chip_->setParent(this);
        chip_->installEventFilter(this); // a new text resizes it: placed again
        chip_->show();
        placeChip();
    }
}

bool EqResponseGraph::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == chip_ && event->type() == QEvent::Resize)
        placeChip();
    return QWidget::eventFilter(watched, event);
}

EqGrid EqResponseGraph::grid() const
{
    return EqGraphGeometry::grid(width(), height(), model_.dbRange.peek(), layout_.dbRulerWidth);
}

void EqResponseGraph::placeChip()
{
    if (!chip_)
        return;
    // A box 48 points wide ending 4 points left of the ruler, the chip at its right.
    const double boxRight = grid().width - 4;
    chip_->move(static_cast<int>(std::lround(boxRight - chip_->width())), 6);
}

void EqResponseGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    observed_.run([&] {
        EqGraphScene scene;
        scene.settings = model_.settings();
        scene.dbRange = model_.dbRange.get();
        scene.sampleRate = model_.sampleRate.get();
        scene.activeNode = model_.activeNode.get();
        scene.hoverKnob = hoverKnob_;
        model_.analyzerRevision.get(); // read so that a new analysis repaints
        scene.analyzer = &model_.analyzer();
        paintEqGraph(painter, QSizeF(size()), scene, theme_, layout_.dbRulerWidth);
    });
}

void EqResponseGraph::resizeEvent(QResizeEvent*)
{
    placeChip();
}

void EqResponseGraph::press(QMouseEvent* event, bool secondClick)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::MiddleButton) {
        event->ignore();
        return;
    }
    // A press that interrupts an unfinished drag ends that drag first.
    if (pressPoint_)
        editing_.ended();
    pressPoint_ = event->position();
    pressButton_ = event->button();
    secondClick_ = secondClick;
    editing_.changed(grid(), *pressPoint_, QSizeF(0, 0), modifiersOf(*event, pressButton_));
    event->accept();
}

void EqResponseGraph::mousePressEvent(QMouseEvent* event)
{
    press(event, false);
}

void EqResponseGraph::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers a double click's second press as this event alone.
    press(event, true);
}

void EqResponseGraph::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressPoint_ || !event->buttons().testFlag(pressButton_))
        return;
    const QPointF t = event->position() - *pressPoint_;
    editing_.changed(grid(), *pressPoint_, QSizeF(t.x(), t.y()), modifiersOf(*event, pressButton_));
}

void EqResponseGraph::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != pressButton_ || !pressPoint_)
        return;
    pressPoint_.reset();
    editing_.ended();
    if (secondClick_) {
        secondClick_ = false;
        editing_.doubleTapped();
    }
}

} // namespace zorv
