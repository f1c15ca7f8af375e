#pragma once

#include "ui/pointer/WheelDelta.h"

#include <QCursor>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QMenu;

namespace zorv::ui {

// The input surface of an editor view: a set of callbacks that a
// PointerBridgeHost, laid exactly over the view, calls with points in the
// view's own coordinates (origin top-left, y down). Every event makes at most
// one call. The host holds no model state: the callbacks do the work.
struct PointerBridge {
    enum class Cursor { arrow, iBeam, zoom, openHand, crosshair };

    // Carried for the hover cursor (the host's press handling ignores them).
    Cursor cursor = Cursor::arrow;
    std::vector<double> edgeXs;

    std::function<void(QPointF point, bool shift)> onDown; // a left press that starts a drag
    std::function<void(QPointF point)> onDrag;             // moved during a drag (either button)
    std::function<void()> onUp;                            // the drag ended (either button)
    // Never called by the host: its users call it to abandon a gesture.
    std::function<void()> onCancel;
    // A scroll after the gate: horizontal and vertical amount. Precise
    // deltas are points; a notched wheel gives lines, or points when
    // wheelInPoints is set (WheelDelta::pointsPerLine each).
    std::function<void(double dx, double dy, QPointF point)> onWheel;
    bool wheelInPoints = false;
    std::function<void(double scale, QPointF point)> onMagnify; // the pinch's accumulated scale
    std::function<void()> onMagnifyEnd;
    std::function<void(QPointF point)> onDoubleClick;
    // The menu of a secondary click, or none; the host takes ownership.
    std::function<QMenu*(QPointF point)> contextMenu;
    // A right press; true takes it as the start of a drag.
    std::function<bool(QPointF point)> onRightDown;
    // A middle press acts as a left press made with the alternate key (Alt)
    // held: many window managers keep Alt-drag for moving windows, so the
    // middle button is the gesture that always reaches the view. While that
    // press lasts PointerBridgeHost::alternateButtonHeld() is true.
    bool middleIsAlternate = false;
};

// The hover cursor of a view: a resize cursor within 6 points of an edge or
// inside a grab zone, else the chosen cursor; onHover hears the point, or
// none when the pointer leaves.
struct HoverCursor {
    PointerBridge::Cursor cursor = PointerBridge::Cursor::arrow;
    std::vector<double> edgeXs;
    std::vector<QRectF> grabZones;
    std::function<void(std::optional<QPointF>)> onHover;

    // The cursor for a hover at `point`.
    Qt::CursorShape shapeAt(QPointF point) const;
    static constexpr double edgeReach = 6.0;
};

// The widget that receives the pointer for a view and calls its bridge.
class PointerBridgeHost : public QWidget {
public:
    explicit PointerBridgeHost(QWidget* parent = nullptr);
    ~PointerBridgeHost() override;

    // Replaces all callbacks at once; drag, pinch and scroll-gate state stay.
    void setBridge(PointerBridge bridge);
    void setHoverCursor(HoverCursor hover);

    // How a context menu is shown (tests replace it); by default it pops up
    // at the global position and deletes itself when closed.
    std::function<void(QMenu* menu, QPoint globalPosition)> presentMenu;

    // The magnifying-glass cursor, made once.
    static const QCursor& zoomCursor();

    // A middle press taken as an alternate left press is in progress, in any
    // host (there is one pointer): read with the keyboard's Alt state.
    static bool alternateButtonHeld();

    // Precise scroll deltas per axis are held back until their sum in the
    // gesture exceeds this many points.
    static constexpr double scrollGate = 3.0;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct ScrollGate {
        double held = 0.0;
        bool open = false;
        double pass(double delta);
    };

    bool showMenu(QPointF point, QPoint globalPosition);
    void hover(QPointF point);
    bool isSecondClick(const QMouseEvent& event) const;
    // The left button, or the middle one when the bridge takes it as an
    // alternate left press.
    bool isPrimary(Qt::MouseButton button) const;
    void setAlternatePress(bool held);
    void doubleClick(QPointF point);

    std::optional<PointerBridge> bridge_;
    std::optional<HoverCursor> hover_;
    bool dragging_ = false;
    double magnifyScale_ = 1.0;
    ScrollGate gateX_;
    ScrollGate gateY_;
    // The last left press that began a click, to tell a double click's second
    // press whether Qt delivers it as a press, a double click or both.
    struct Click {
        quint64 time = 0;
        QPointF point;
        Qt::MouseButton button = Qt::LeftButton;
    };
    std::optional<Click> lastClick_;
    bool doubleClickHandled_ = false;
    bool alternatePress_ = false;
};

} // namespace zorv::ui
