/*
 * Turns Qt's mouse, wheel and native gesture events into the callbacks of the bridge set on the
 * host. A press can open a menu, complete a double click or start a drag; dragging_ then decides
 * whether moves and the release reach onDrag and onUp. Moves without a button go to hover(), which
 * reports the point and chooses the cursor. The alternate state is one flag shared by all hosts,
 * and each host remembers whether it set it. The bridge, the hover settings and their callbacks
 * may be absent, so they are tested before use.
 */
#include "ui/pointer/PointerBridge.h"

#include "ui/kit/ViewKit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTextEdit>
#include <QWheelEvent>

#include <cmath>
#include <utility>

namespace zorv::ui {

namespace {

// Set by the host whose middle press is standing in for an Alt press.
bool alternateButtonDown = false;

// A press in an input surface first ends the text editing in progress.
void endTextEditing()
{
    QWidget* focus = QApplication::focusWidget();
    // Without a focus widget the casts yield null, so the call below is not reached.
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus) ||
        qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus))
        focus->clearFocus();
}

// Contains the point with the minimum edges inside and the maximum outside.
bool zoneContains(const QRectF& zone, QPointF p)
{
    // With half-open edges, two adjoining zones do not both claim the point on their common
    // border.
    return p.x() >= zone.left() && p.x() < zone.right() && p.y() >= zone.top() && p.y() < zone.bottom();
}

// A magnifying glass: a ring and a handle towards the lower right.
void drawGlass(QPainter& painter, QPointF offset, const QColor& color)
{
    QPainterPath glass;
    glass.addEllipse(QPointF(7.5, 7.5) + offset, 4.5, 4.5);
    glass.moveTo(QPointF(10.8, 10.8) + offset);
    glass.lineTo(QPointF(15.0, 15.0) + offset);
    painter.strokePath(glass, roundPen(color, 2.0));
}

QCursor makeZoomCursor()
{
    QPixmap image(18, 18);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    prepareCanvas(painter);
    // A dark halo in four offsets, then the light glyph on top.
    const QPointF offsets[] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    painter.setOpacity(0.85);
    for (QPointF offset : offsets)
        drawGlass(painter, offset, Qt::black);
    painter.setOpacity(1.0);
    drawGlass(painter, {0, 0}, Qt::white);
    painter.end();
    // The hot spot lies next to the ring's centre at 7.5, so the click lands where the glass is
    // looking.
    return QCursor(image, 8, 8);
}

} // namespace

Qt::CursorShape HoverCursor::shapeAt(QPointF point) const
{
    // Edges win over grab zones, and both win over the surface's own cursor. Only x is compared,
    // so an edge can be caught at any height.
    for (double x : edgeXs)
        if (std::fabs(x - point.x()) <= edgeReach)
            return Qt::SizeHorCursor;
    for (const QRectF& zone : grabZones)
        if (zoneContains(zone, point))
            return Qt::SizeHorCursor;
    switch (cursor) {
    case PointerBridge::Cursor::arrow:
        return Qt::ArrowCursor;
    case PointerBridge::Cursor::iBeam:
        return Qt::IBeamCursor;
    case PointerBridge::Cursor::zoom:
        // A shape cannot carry an image, so this value acts as a marker that hover() replaces with
        // zoomCursor().
        return Qt::BitmapCursor;
    case PointerBridge::Cursor::openHand:
        return Qt::OpenHandCursor;
    case PointerBridge::Cursor::crosshair:
        return Qt::CrossCursor;
    }
    return Qt::ArrowCursor;
}

double PointerBridgeHost::ScrollGate::pass(double delta)
{
    // Once open, the gate passes deltas unchanged until wheelEvent() resets it at the next
    // gesture. Until then they add up, opposite ones cancelling. With a threshold of 4, deltas of
    // 1, 2 and 2 return 0, 0 and 5, so the held movement is delivered and not lost.
    if (open)
        return delta;
    held += delta;
    if (std::fabs(held) > scrollGate) {
        open = true;
        return held;
    }
    return 0.0;
}

PointerBridgeHost::PointerBridgeHost(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    // Secondary clicks are handled on the press, never deferred to a parent.
    setContextMenuPolicy(Qt::PreventContextMenu);
    presentMenu = [](QMenu* menu, QPoint globalPosition) {
        // popup() returns at once, so the menu has to delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(globalPosition);
    };
}

PointerBridgeHost::~PointerBridgeHost()
{
    // A host destroyed during a middle press gets no release, and the shared flag would stay set
    // for the other hosts.
    setAlternatePress(false);
}

bool PointerBridgeHost::alternateButtonHeld()
{
    return alternateButtonDown;
}

void PointerBridgeHost::setAlternatePress(bool held)
{
    // A host that did not set the shared flag must not clear it, as another host may be holding
    // it.
    if (!held && !alternatePress_)
        return;
    alternatePress_ = held;
    alternateButtonDown = held;
}

bool PointerBridgeHost::isPrimary(Qt::MouseButton button) const
{
    return button == Qt::LeftButton || (button == Qt::MiddleButton && bridge_ && bridge_->middleIsAlternate);
}

void PointerBridgeHost::setBridge(PointerBridge bridge)
{
    bridge_ = std::move(bridge);
}

void PointerBridgeHost::setHoverCursor(HoverCursor hover)
{
    hover_ = std::move(hover);
}

const QCursor& PointerBridgeHost::zoomCursor()
{
    // Built on first use, because a QPixmap needs the application object to exist.
    static const QCursor cursor = makeZoomCursor();
    return cursor;
}

bool PointerBridgeHost::showMenu(QPointF point, QPoint globalPosition)
{
    // False means that no menu was shown, which lets a Control click go on as an ordinary press.
    if (!bridge_ || !bridge_->contextMenu)
        return false;
    QMenu* menu = bridge_->contextMenu(point);
    if (!menu)
        return false;
    presentMenu(menu, globalPosition);
    return true;
}

bool PointerBridgeHost::isSecondClick(const QMouseEvent& event) const
{
    if (!lastClick_)
        return false;
    const QStyleHints* hints = QGuiApplication::styleHints();
    if (event.button() != lastClick_->button)
        return false;
    const quint64 elapsed = event.timestamp() - lastClick_->time;
    const QPointF moved = event.position() - lastClick_->point;
    // With an interval of 400 ms, presses 300 ms apart count and 400 ms apart do not. The distance
    // is the sum of both axes, so 3 across and 2 down count as 5.
    return elapsed < static_cast<quint64>(hints->mouseDoubleClickInterval()) &&
           moved.manhattanLength() <= hints->mouseDoubleClickDistance();
}

void PointerBridgeHost::doubleClick(QPointF point)
{
    // The second press starts no drag, so its release does not call onUp.
    dragging_ = false;
    lastClick_.reset(); // a third press starts a drag again
    if (bridge_ && bridge_->onDoubleClick)
        bridge_->onDoubleClick(point);
}

void PointerBridgeHost::mousePressEvent(QMouseEvent* event)
{
    endTextEditing();
    doubleClickHandled_ = false;
    const QPointF p = event->position();
    if (event->button() == Qt::RightButton) {
        // A handler that returns true claims the press, and onDrag and onUp then follow as for a
        // primary drag. Otherwise the press asks for the menu.
        if (bridge_ && bridge_->onRightDown && bridge_->onRightDown(p)) {
            dragging_ = true;
            return;
        }
        showMenu(p, event->globalPosition().toPoint());
        return;
    }
    if (!isPrimary(event->button()))
        return;
    // Handlers read the alternate state from the press on, through its double
    // click, until the release.
    setAlternatePress(event->button() == Qt::MiddleButton);
    // The desktop's Control key (Qt's Meta) with a click asks for the menu.
    if ((event->modifiers() & Qt::MetaModifier) && showMenu(p, event->globalPosition().toPoint()))
        return;
    if (isSecondClick(*event)) {
        doubleClickHandled_ = true;
        doubleClick(p);
        return;
    }
    // Only presses that start a drag are remembered, so one that opened a menu cannot become the
    // first half of a double click.
    lastClick_ = Click{event->timestamp(), p, event->button()};
    dragging_ = true;
    if (bridge_ && bridge_->onDown)
        bridge_->onDown(p, (event->modifiers() & Qt::ShiftModifier) != 0);
}

void PointerBridgeHost::mouseDoubleClickEvent(QMouseEvent* event)
{
    // For other buttons a double click counts as one more press, so quick right clicks each reach
    // the handler or the menu.
    if (!isPrimary(event->button())) {
        mousePressEvent(event);
        return;
    }
    // Already handled when it also came as a press.
    if (doubleClickHandled_) {
        doubleClickHandled_ = false;
        return;
    }
    endTextEditing();
    setAlternatePress(event->button() == Qt::MiddleButton);
    // Reached when the second click came without a press that isSecondClick() accepted.
    doubleClick(event->position());
}

void PointerBridgeHost::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton) {
        hover(event->position());
        return;
    }
    // Moves after a press that opened a menu or completed a double click are dropped here.
    if (dragging_ && bridge_ && bridge_->onDrag)
        bridge_->onDrag(event->position());
}

void PointerBridgeHost::mouseReleaseEvent(QMouseEvent*)
{
    if (!dragging_) {
        setAlternatePress(false);
        return;
    }
    dragging_ = false;
    // Called before the alternate state is cleared, so the handler can still ask
    // alternateButtonHeld().
    if (bridge_ && bridge_->onUp)
        bridge_->onUp();
    setAlternatePress(false);
}

void PointerBridgeHost::wheelEvent(QWheelEvent* event)
{
    const WheelDelta delta = WheelDelta::from(*event);
    double dx = delta.dx;
    double dy = delta.dy;
    // A gesture's first event may carry no delta at all: it resets the
    // gates whatever it holds.
    if (delta.began) {
        gateX_ = {};
        gateY_ = {};
    }
    // Each axis has its own gate, so a slight sideways drift during a vertical scroll stays held
    // back. Precise deltas outside a gesture pass unchanged.
    if (delta.precise && delta.inGesture) {
        dx = gateX_.pass(dx);
        dy = gateY_.pass(dy);
    } else if (!delta.precise && bridge_ && bridge_->wheelInPoints) {
        dx = delta.dxPoints();
        dy = delta.dyPoints();
    }
    // Accepted even when the gates hold everything back, so that the scroll does not go on to a
    // parent widget.
    event->accept();
    if (dx == 0.0 && dy == 0.0)
        return;
    if (bridge_ && bridge_->onWheel)
        bridge_->onWheel(dx, dy, event->position());
}

bool PointerBridgeHost::event(QEvent* event)
{
    if (event->type() != QEvent::NativeGesture)
        return QWidget::event(event);
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    const QPointF p = gesture->position();
    switch (gesture->gestureType()) {
    case Qt::BeginNativeGesture:
        magnifyScale_ = 1.0;
        break;
    case Qt::ZoomNativeGesture:
        // Each value is a change relative to the last event, so the factors multiply: two steps of
        // 0.1 give 1.21. The handler receives the total since the gesture began.
        magnifyScale_ *= 1.0 + gesture->value();
        if (bridge_ && bridge_->onMagnify)
            bridge_->onMagnify(magnifyScale_, p);
        break;
    case Qt::EndNativeGesture:
        if (bridge_ && bridge_->onMagnifyEnd)
            bridge_->onMagnifyEnd();
        break;
    default:
        break;
    }
    // Other native gestures are accepted too, without effect.
    event->accept();
    return true;
}

void PointerBridgeHost::hover(QPointF point)
{
    if (!hover_)
        return;
    if (hover_->onHover)
        hover_->onHover(point);
    const Qt::CursorShape shape = hover_->shapeAt(point);
    if (shape == Qt::BitmapCursor)
        setCursor(zoomCursor());
    else
        setCursor(shape);
}

void PointerBridgeHost::leaveEvent(QEvent* event)
{
    // An empty point tells the handler that the pointer has left.
    if (hover_ && hover_->onHover)
        hover_->onHover(std::nullopt);
    setCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(event);
}

} // namespace zorv::ui
