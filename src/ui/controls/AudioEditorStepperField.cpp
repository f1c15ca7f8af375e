/*
 * Draws the stepper and turns mouse and wheel events into calls on its StepperGesture, which works
 * out and writes the new value. A left press opens a drag, moves report the vertical distance from
 * the press point, and the release lets the gesture decide between a drag and a tap; wheel input
 * is first gathered into whole steps by the catcher. The field stores no copy of the value:
 * painting reads the binding under observation, and a changed width found while painting asks for
 * a new layout.
 */
#include "ui/controls/AudioEditorStepperField.h"

#include "ui/buttons/EditorIcons.h"
#include "ui/kit/AudioEditorLayout.h"
#include "ui/kit/ViewKit.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zorv::ui {

namespace {

bool shiftHeldNow()
{
    // Asks the window system for the keys held now, rather than the state as of the last event Qt
    // delivered.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

} // namespace

AudioEditorStepperField::Look AudioEditorStepperField::barLook(const AudioEditorTheme& theme,
                                                              const AudioEditorLayout& layout)
{
    Look look;
    look.bg = themeColor(theme, AudioEditorThemeColor::topbarButtonBg);
    look.text = themeColor(theme, AudioEditorThemeColor::topbarButtonText);
    look.border = themeColor(theme, AudioEditorThemeColor::topbarButtonBorder);
    look.radius = theme.buttonRadius;
    look.height = layout.buttonHeight;
    look.scrolls = true;
    // A set width makes sizeHint skip the text measurement, so the field does not grow with its
    // value.
    look.width = 96;
    look.padding = 12;
    return look;
}

QSizeF chevronSize(double pixelSize)
{
    return EditorIcons::symbolSize(EditorIcons::Symbol::stepper, pixelSize);
}

// gesture_ gets its own copy of the binding, and its callbacks read shiftDown_ and clock_ at each
// call, so setClock and setShiftSource still take effect later. An emptied Shift source counts as
// not held, and an emptied clock falls back to steadySeconds.
AudioEditorStepperField::AudioEditorStepperField(ValueBinding<int64_t> value, StepperRule rule, Format format,
                                                 Look look, QWidget* parent)
    : QWidget(parent)
    , value_(std::move(value))
    , format_(std::move(format))
    , look_(std::move(look))
    , shiftDown_(shiftHeldNow)
    , clock_(steadySeconds)
    , gesture_(rule, value_, [this] { return shiftDown_ && shiftDown_(); },
               [this] { return clock_ ? clock_() : steadySeconds(); })
    , catcher_([this](int64_t steps) { gesture_.scrollSteps(steps); }, scrollPointsPerStep)
    , observed_(this)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AudioEditorStepperField::setClock(StepperGesture::Clock clock)
{
    clock_ = std::move(clock);
}

void AudioEditorStepperField::setShiftSource(StepperGesture::ShiftSource shiftDown)
{
    shiftDown_ = std::move(shiftDown);
}

// The widest of the two formatted bounds and the shown value: the field keeps
// one width for every value in range.
double AudioEditorStepperField::naturalTextWidth() const
{
    const QFont face = monospacedDigitsFont(textPixelSize, FontWeight::semibold);
    const StepperRule& r = gesture_.rule();
    double widest = std::max(textWidth(face, format_(r.lower)), textWidth(face, format_(r.upper)));
    if (value_.get)
        widest = std::max(widest, textWidth(face, format_(value_.get())));
    return widest;
}

QSize AudioEditorStepperField::sizeHint() const
{
    double width = 0.0;
    // Without a set width, padding 12, a text 30 wide and a chevron 5 wide give 24 + 30 + 6 + 5 =
    // 65.
    if (look_.width)
        width = *look_.width;
    else
        width = look_.padding * 2 + naturalTextWidth() + chevronGap + chevronSize(chevronPixelSize).width();
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(look_.height))};
}

void AudioEditorStepperField::draw(QPainter& painter, QSizeF size) const
{
    prepareCanvas(painter);
    const QRectF frame(QPointF(0, 0), size);
    painter.save();
    painter.setClipPath(roundedBox(frame, look_.radius));
    painter.fillRect(frame, look_.bg);

    const QSizeF chevron = chevronSize(chevronPixelSize);
    // Placed from the right: in a 96-wide field with padding 12 and a 5-wide chevron, the chevron
    // starts at 79 and the text ends at 73, so longer numbers grow leftwards.
    const double chevronX = size.width() - look_.padding - chevron.width();
    QColor chevronColor = look_.text;
    chevronColor.setAlphaF(chevronColor.alphaF() * 0.9);
    EditorIcons::paintSymbol(painter, EditorIcons::Symbol::stepper,
                             QRectF(QPointF(chevronX, (size.height() - chevron.height()) / 2), chevron),
                             chevronPixelSize, chevronColor);

    const QFont face = monospacedDigitsFont(textPixelSize, FontWeight::semibold);
    const QString text = format_(value_.get ? value_.get() : 0);
    const double right = chevronX - chevronGap;
    const QFontMetricsF metrics(face);
    const double top = (size.height() - metrics.height()) / 2;
    drawTextAt(painter, QPointF(right - textWidth(face, text), top), text, face, look_.text);

    painter.strokePath(roundedBoxBorder(frame, look_.radius), pen(look_.border, 1.0));
    painter.restore();
}

void AudioEditorStepperField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    observed_.run([&] {
        draw(painter, QSizeF(size()));
        // A bound value wider than both bounds widens the field.
        const int hint = sizeHint().width();
        // -1 means nothing has been painted yet, so the first paint just records the width.
        if (hint != lastHintWidth_) {
            if (lastHintWidth_ >= 0)
                updateGeometry();
            lastHintWidth_ = hint;
        }
    });
}

void AudioEditorStepperField::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressPoint_ = event->position();
    // A drag of zero length fixes the start value before any move. The second press of a double
    // click gets here too, as QWidget's default double-click handler calls mousePressEvent.
    gesture_.dragChanged(0.0);
}

void AudioEditorStepperField::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressPoint_)
        return;
    gesture_.dragChanged(event->position().y() - pressPoint_->y());
}

void AudioEditorStepperField::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressPoint_ || event->button() != Qt::LeftButton)
        return;
    const QPointF moved = event->position() - *pressPoint_;
    pressPoint_.reset();
    gesture_.dragEnded(moved.x(), moved.y());
}

void AudioEditorStepperField::wheelEvent(QWheelEvent* event)
{
    if (!look_.scrolls) {
        event->ignore(); // to the views behind
        return;
    }
    catcher_.scroll(ScrollInput::from(*event));
    // Accepted even when the value already sits at a bound, so the views behind do not start
    // scrolling instead.
    event->accept();
}

} // namespace zorv::ui
