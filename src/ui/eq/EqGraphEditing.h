#pragma once

#include "dsp/eq/EqGrid.h"
#include "dsp/eq/EqSettings.h"

#include <QPointF>
#include <QSizeF>

#include <cstdint>
#include <functional>
#include <optional>

namespace zorv {

class EqModel;

// The modifier keys as they are at one pointer event: Shift edits Q instead
// of gain, Alt (the fine key) divides every movement by eight.
struct EqGraphModifiers {
    bool shift = false;
    bool fine = false;
};

// A press-and-drag on the response graph, from press to release. Only the
// differences between events are applied, and the drag keeps its own copy of
// the values held to the graph's ranges, so handle and pointer stay together
// until an end is reached and moving back from beyond an end moves at once.
struct EqGraphDrag {
    int64_t node = 0;          // -1 low cut, -2 high cut, 0 ... 3 a band
    bool qMode = false;        // Shift at the press: vertical movement edits Q to the end
    bool moved = false;        // left the dead zone; from then on every event edits
    QSizeF lastTranslation;    // translation of the previous event
    double freqLog = 0;        // ln Hz
    double gainDb = 0;         // the band's own gain; 0 for a cut
    double qLog = 0;           // ln Q; ln 0.707 for a cut

    // The movement in points, in x and in y, that a drag must exceed first.
    static constexpr double deadZone = 2;
    static constexpr double fineFactor = 8;
    // Vertical points that move Q across its whole range 0.1 ... 10.
    static constexpr double qSpanPoints = 240;
    static constexpr double cutQ = 0.707;

    // The state at the press on `node`, from that node's values in `settings`.
    static EqGraphDrag begin(const EqSettings& settings, int64_t node, bool shiftHeld);

    // One pointer event with the translation `t` since the press: the changed
    // settings to store, or none while the pointer is still in the dead zone.
    // Updates this state either way. The values written are not clamped; the
    // model does that.
    std::optional<EqSettings> step(const EqSettings& current, const EqGrid& grid, QSizeF t,
                                   EqGraphModifiers modifiers);
};

// The pointer editing of the response graph: a press grabs the handle
// nearest to it and makes that node the model's active node until the
// release; dragging moves the node; a double click toggles the node grabbed
// by its second click. Every edit takes a copy of the model's settings,
// changes one node and hands the copy to EqModel::set.
class EqGraphEditing {
public:
    explicit EqGraphEditing(EqModel& model);

    // Called at every press, once the node is grabbed and before it becomes
    // the active node: the panel clears its hovered knob here.
    std::function<void()> onPress;

    // A pointer event of a drag: `start` where the press was, `t` the
    // translation since then (zero at the press itself).
    void changed(const EqGrid& grid, QPointF start, QSizeF t, EqGraphModifiers modifiers);
    // The release.
    void ended();
    // The second click of a double click has ended: toggles the node it grabbed.
    void doubleTapped();

    const std::optional<EqGraphDrag>& drag() const { return drag_; }
    std::optional<int64_t> lastTapNode() const { return lastTapNode_; }

private:
    EqModel& model_;
    std::optional<EqGraphDrag> drag_;
    std::optional<int64_t> lastTapNode_;
};

} // namespace zorv
