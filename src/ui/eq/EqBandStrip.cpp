/*
 * Paints the equaliser's knob columns and turns mouse input into edits of the model. Column
 * geometry is worked out on demand for the current width, and painting, hit testing and button
 * placement share that one result. A press on a dial starts a drag that writes to the model at
 * once and on every move; the release ends it and, after a double click, restores the default.
 * Hover is tracked apart from the drag and stands still while one lasts. Painting and the power
 * buttons read the model through separate observers.
 */
#include "ui/eq/EqBandStrip.h"

#include "dsp/eq/EqModel.h"
#include "ui/buttons/EditorButton.h"
#include "ui/kit/ViewKit.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cstdint>

namespace zorv {

namespace {

constexpr double labelFontSize = 8;
constexpr double titleFontSize = 8.5;
constexpr double powerSymbolSize = 9;

QFont labelFont()
{
    return ui::font(labelFontSize, ui::FontWeight::semibold);
}

QFont titleFont()
{
    // The spacing is part of the font, so fontMetrics(), which measures titles with this same
    // font, includes it in their width.
    QFont face = ui::font(titleFontSize, ui::FontWeight::semibold);
    face.setLetterSpacing(QFont::AbsoluteSpacing, EqBandStrip::letterSpacing);
    return face;
}

// The power symbol is drawn in the window's own text colour, not the
// button's: dark on a light panel, light on a dark one.
QColor primaryLabelColor(const QColor& panelBackground)
{
    const QRgb rgb = panelBackground.rgb();
    // Packs the colour as red, green, blue, alpha from the highest byte down, with alpha forced to
    // opaque: red 0x12, green 0x34, blue 0x56 gives 0x123456FF.
    const auto rgba = static_cast<std::uint32_t>(qRed(rgb)) << 24 | static_cast<std::uint32_t>(qGreen(rgb)) << 16 |
                      static_cast<std::uint32_t>(qBlue(rgb)) << 8 | 0xFFu;
    return AudioEditorTheme::luminance(rgba) >= 0.5 ? QColor(0, 0, 0, 217) : QColor(255, 255, 255, 217);
}

ui::EditorButtonLook powerLook(const EqTheme& theme)
{
    return theme.buttonLook(EqBandStripLayout::powerHeight, 0, EqBandStripLayout::powerHeight);
}

ui::EditorButtonLabel powerLabel(const EqTheme& theme)
{
    const QColor color = primaryLabelColor(theme.topbarBg);
    const ui::EditorButtonLabel symbol = ui::EditorButtonLabel::symbol(ui::EditorIcons::Symbol::power, powerSymbolSize);
    // The wrapper ignores the colour the button passes in and uses the captured one. That colour
    // is fixed when the label is built, so a theme change needs a new label.
    return {symbol.size, [paint = symbol.paint, color](QPainter& painter, const QRectF& rect, const QColor&) {
                paint(painter, rect, color);
            }};
}

// The special nodes are matched before the band lookup. Any other id must be a valid index into
// bands; a negative or too large one counts as off instead of reading outside the vector. The
// output gain has no switch and is always on, so its column is never dimmed.
bool nodeIsOn(const EqSettings& settings, int64_t node)
{
    switch (node) {
    case EqKnobID::outputGainNode: return true;
    case EqKnobID::highCutNode: return settings.highCut.on;
    case EqKnobID::lowCutNode: return settings.lowCut.on;
    default: break;
    }
    return node >= 0 && static_cast<std::size_t>(node) < settings.bands.size() &&
           settings.bands[static_cast<std::size_t>(node)].on;
}

} // namespace

const char* const EqBandStrip::knobToolTip = "Drag up / down (Shift = finer), scroll; double-click = default";

EqBandStrip::EqBandStrip(EqModel& model, const EqLayout& layout, const EqTheme& theme, QWidget* parent)
    : QWidget(parent),
      model_(model),
      layout_(layout),
      theme_(theme),
      observedPaint_(this),
      observedPower_(this, [this] { refreshPower(); })
{
    // Without tracking, Qt sends move events only while a button is held, and hover would not
    // work.
    setMouseTracking(true);
    for (const int64_t node : EqBandStripLayout::columnNodes) {
        if (node == EqKnobID::outputGainNode)
            continue;
        auto* button = new ui::EditorButton(powerLook(theme_), powerLabel(theme_), this);
        button->setAction([this, node] { model_.toggle(node); });
        // This property is the only link from a button to its node; powerButton() and
        // refreshPower() read it back.
        button->setProperty("eqNode", static_cast<qlonglong>(node));
        powerButtons_.push_back(button);
    }
    relayout();
    // Started last, when the buttons that refreshPower() walks through exist.
    observedPower_.start();
}

EqBandStrip::~EqBandStrip() = default;

void EqBandStrip::setTheme(const EqTheme& theme)
{
    theme_ = theme;
    // Look and label both derive from the theme, so each button gets new ones. The columns stay
    // valid, as the theme plays no part in their layout.
    for (ui::EditorButton* button : powerButtons_) {
        button->setLook(powerLook(theme_));
        button->setLabel(powerLabel(theme_));
    }
    update();
}

EqBandStripMetrics EqBandStrip::fontMetrics()
{
    // Text is measured with the same fonts that paintColumn() draws with, so the laid-out boxes
    // match what appears in them.
    EqBandStripMetrics metrics;
    metrics.labelHeight = QFontMetricsF(labelFont()).height();
    metrics.labelWidth = [](EqBandParam param) { return ui::textWidth(labelFont(), EqBandStripLayout::label(param)); };
    metrics.titleHeight = QFontMetricsF(titleFont()).height();
    metrics.titleWidth = [](const QString& title) { return ui::textWidth(titleFont(), title); };
    const ui::EditorButtonLabel power = ui::EditorButtonLabel::symbol(ui::EditorIcons::Symbol::power, powerSymbolSize);
    metrics.powerWidth = std::max(EqBandStripLayout::powerHeight, power.size().width());
    return metrics;
}

EqKnobFrames EqBandStrip::knobFrames() const
{
    EqKnobFrames frames;
    for (const EqStripColumn& column : columns())
        for (const EqStripKnob& knob : column.knobs)
            frames[knob.id] = knob.frame;
    return frames;
}

ui::EditorButton* EqBandStrip::powerButton(int64_t node) const
{
    for (ui::EditorButton* button : powerButtons_)
        if (button->property("eqNode").toLongLong() == node)
            return button;
    return nullptr;
}

const std::vector<EqStripColumn>& EqBandStrip::columns() const
{
    // The initial -1 can't equal a real width, so the first call always lays out. A new layout
    // replaces the vector's contents, so pointers to knobs taken from it must not be kept across a
    // change of width.
    if (laidOutWidth_ != width()) {
        columns_ = EqBandStripLayout::columns(layout_, width(), fontMetrics());
        laidOutWidth_ = width();
    }
    return columns_;
}

void EqBandStrip::relayout()
{
    placePowerButtons();
    update();
}

void EqBandStrip::placePowerButtons()
{
    for (const EqStripColumn& column : columns()) {
        // toAlignedRect() rounds outwards to whole pixels, so the button covers its whole frame:
        // edges at 10.4 and 20.2 become 10 and 21.
        if (ui::EditorButton* button = powerButton(column.node); button && column.power)
            button->setGeometry(column.power->toAlignedRect());
    }
}

void EqBandStrip::refreshPower()
{
    const EqSettings& settings = model_.settings();
    // The active state comes from the model's settings, not from the click that may have changed
    // them.
    for (ui::EditorButton* button : powerButtons_)
        button->setActive(nodeIsOn(settings, button->property("eqNode").toLongLong()));
}

void EqBandStrip::resizeEvent(QResizeEvent*)
{
    relayout();
}

EqKnob EqBandStrip::knobLook() const
{
    return EqKnob{layout_.knobSize, theme_.knobBody, theme_.knobDial, theme_.knobRing};
}

void EqBandStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ui::prepareCanvas(painter);
    // The settings are read inside run(), so the observation covers what this paint depends on.
    observedPaint_.run([&] {
        const EqSettings& settings = model_.settings();
        for (const EqStripColumn& column : columns())
            paintColumn(painter, column, settings);
    });
}

void EqBandStrip::paintColumn(QPainter& painter, const EqStripColumn& column, const EqSettings& settings) const
{
    const EqKnob look = knobLook();
    const QFont label = labelFont();
    const bool dim = !nodeIsOn(settings, column.node);
    for (const EqStripKnob& knob : column.knobs) {
        // Save and restore confine the dimming to the knob and its label; the title below is drawn
        // at full opacity.
        painter.save();
        painter.setOpacity(dim ? dimOpacity : 1.0);
        look.paint(painter, knob.dial, knob.id.normalized(settings));
        ui::drawTextAt(painter, knob.label.topLeft(), EqBandStripLayout::label(knob.id.param), label,
                       theme_.knobLabel);
        painter.restore();
    }
    ui::drawTextAt(painter, column.titleRect.topLeft(), column.title, titleFont(), theme_.bandTitle);
}

// Presses go by the dial alone, using the same EqKnob values that paint it. The result points into
// the cached columns, or is null when no dial takes the point.
const EqStripKnob* EqBandStrip::knobWhoseDialTakes(QPointF point) const
{
    const EqKnob look = knobLook();
    for (const EqStripColumn& column : columns())
        for (const EqStripKnob& knob : column.knobs)
            if (look.takesInputAt(knob.dial, point))
                return &knob;
    return nullptr;
}

// Hover and tooltips accept the whole frame, label included, so a knob can be hovered at a point
// where a press does nothing.
const EqStripKnob* EqBandStrip::knobFramed(QPointF point) const
{
    for (const EqStripColumn& column : columns())
        for (const EqStripKnob& knob : column.knobs)
            if (knob.frame.contains(point))
                return &knob;
    return nullptr;
}

void EqBandStrip::beginDrag(const EqStripKnob& knob, QPointF point, bool doubleClick)
{
    // The drag must be stored before changeDrag() runs, since that reads it without a check. The
    // knob's current position is its starting point.
    drag_ = Drag{knob.id, EqKnobDrag(knob.id.normalized(model_.settings())), point, doubleClick};
    if (onKnobEntered)
        onKnobEntered(knob.id);
    model_.activeNode.set(knob.id.node);
    // A press is the drag's first change: the knob's own position goes back
    // through the model.
    changeDrag(point, false);
}

void EqBandStrip::changeDrag(QPointF point, bool shift)
{
    // The distance is the total from the press point, not from the last event: a press at y 100
    // moved to y 80 passes -20.
    const double position = drag_->knob.change(point.y() - drag_->start.y(), shift);
    // Starting from the model's present settings keeps changes made to other parameters during the
    // drag.
    EqSettings next = model_.settings();
    drag_->id.apply(position, next);
    model_.set(next);
}

void EqBandStrip::mousePressEvent(QMouseEvent* event)
{
    const EqStripKnob* knob = event->button() == Qt::LeftButton ? knobWhoseDialTakes(event->position()) : nullptr;
    if (!knob) {
        event->ignore();
        return;
    }
    beginDrag(*knob, event->position(), false);
}

void EqBandStrip::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt may deliver the second press as a press followed by a double
    // click: the drag it began then becomes the double click.
    if (drag_) {
        drag_->doubleClick = true;
        return;
    }
    // After a completed first click Qt sends the double click in place of a second press, so no
    // drag exists yet and one is started here, already marked.
    const EqStripKnob* knob = event->button() == Qt::LeftButton ? knobWhoseDialTakes(event->position()) : nullptr;
    if (!knob) {
        event->ignore();
        return;
    }
    beginDrag(*knob, event->position(), true);
}

void EqBandStrip::mouseMoveEvent(QMouseEvent* event)
{
    if (drag_) {
        // Shift is read from each move, so it can be pressed or released in mid-drag.
        changeDrag(event->position(), event->modifiers().testFlag(Qt::ShiftModifier));
        return;
    }
    hover(event->position());
}

void EqBandStrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (!drag_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The copy outlives the reset, which ends the drag before the model is written again.
    const Drag ended = *drag_;
    drag_.reset();
    model_.activeNode.set(std::nullopt);
    // The default is applied at the release, after all the drag's own writes, so it wins over any
    // movement between press and release.
    if (ended.doubleClick) {
        EqSettings next = model_.settings();
        ended.id.reset(next);
        model_.set(next);
    }
    // Hover was not updated during the drag, so this catches up if the pointer now lies on another
    // knob or outside the strip.
    hover(event->position());
}

void EqBandStrip::leaveEvent(QEvent*)
{
    // Leaving in mid-drag is ignored; the release settles the hover state.
    if (!drag_)
        hover(std::nullopt);
}

void EqBandStrip::hover(std::optional<QPointF> point)
{
    const EqStripKnob* knob = point ? knobFramed(*point) : nullptr;
    const std::optional<EqKnobID> now = knob ? std::optional(knob->id) : std::nullopt;
    if (now == pointerKnob_)
        return;
    const std::optional<EqKnobID> left = pointerKnob_;
    // Stored before the callbacks run, so they can't act on an outdated knob. Moving from one knob
    // straight to another reports the left one first, then the entered one; moving to empty space
    // reports only the first.
    pointerKnob_ = now;
    if (left && onKnobLeft)
        onKnobLeft(*left);
    if (now && onKnobEntered)
        onKnobEntered(*now);
}

bool EqBandStrip::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (knobFramed(help->pos()))
            QToolTip::showText(help->globalPos(), QString::fromUtf8(knobToolTip), this);
        else
            QToolTip::hideText();
        // Both cases are finished here, so QWidget's own tooltip handling is skipped, even between
        // knobs.
        return true;
    }
    return QWidget::event(event);
}

} // namespace zorv
