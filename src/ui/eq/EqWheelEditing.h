#pragma once

#include "dsp/eq/EqKnobID.h"
#include "dsp/eq/EqSettings.h"
#include "ui/eq/EqLayout.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <variant>

namespace zorv {

class EqModel;

// The knobs' frames (knob and label) in the panel's coordinates.
using EqKnobFrames = std::unordered_map<EqKnobID, QRectF>;

// What a wheel gesture turns: the Q of a band (picked over the graph) or a
// knob of the band strip.
struct EqWheelQ {
    int64_t band = 0;
    bool operator==(const EqWheelQ&) const = default;
};
using EqWheelTarget = std::variant<EqWheelQ, EqKnobID>;

// Scroll-wheel editing in the equaliser panel. A wheel gesture is a run of
// scroll events less than 0.35 s apart: its first event picks a target (the
// knob under the pointer, else over the graph the band whose handle is
// nearest) and every event of the gesture turns that target, wherever the
// pointer goes. The edited node is the model's active node until the
// gesture ends. Every step copies the settings, changes one parameter and
// hands the copy to EqModel::set, which holds it to its range.
//
// Points are in the panel's coordinates (origin top-left). Main thread only.
class EqWheelEditing {
public:
    // Runs `task` once after `seconds`; the default uses platform::after.
    using Schedule = std::function<void(double seconds, std::function<void()> task)>;

    static constexpr double endDelay = 0.35;
    // How far around a knob's frame the pointer still counts as over it.
    static constexpr double knobReach = 6;
    // A delta of 1 moves a knob by 1 / (2 × knobUnits) of its range.
    static constexpr double knobUnits = 720;
    // Delta units that multiply Q by 100.
    static constexpr double qUnits = 900;
    // Shift divides every step by this.
    static constexpr double fineFactor = 6;

    // The model must outlive the editor.
    EqWheelEditing(EqModel& model, const EqLayout& layout, Schedule schedule = {});
    // Ends a gesture under way: the model's active node is cleared.
    ~EqWheelEditing();
    EqWheelEditing(const EqWheelEditing&) = delete;
    EqWheelEditing& operator=(const EqWheelEditing&) = delete;

    // One scroll event at `point` with vertical delta `deltaY` (as the device
    // reports it: points from a trackpad, lines from a notched wheel) over a
    // panel of `panelSize`, Shift held or not. A delta of 0 (or not a
    // number) changes nothing and does not extend the gesture.
    void wheel(QPointF point, double deltaY, QSizeF panelSize, bool shift, const EqKnobFrames& knobFrames);

    // The target of the gesture under way, none between gestures.
    const std::optional<EqWheelTarget>& target() const { return target_; }

    // --- The rules, as pure functions ---

    // The target a gesture starting at `point` picks: a knob whose frame
    // grown by knobReach holds the point; else, inside the graph area
    // (without the dB ruler), the band whose handle is nearest; none over
    // the top bar, the ruler, the strip's free space or when a cut's handle
    // is nearest.
    static std::optional<EqWheelTarget> targetAt(QPointF point, QSizeF panelSize, const EqLayout& layout,
                                                 const EqSettings& settings, double dbRange,
                                                 const EqKnobFrames& knobFrames);
    // The settings after one event of `deltaY` on `target`, before clamping.
    static EqSettings step(const EqSettings& settings, const EqWheelTarget& target, double deltaY, bool shift);
    // The node a target edits: the band, or the knob's node.
    static int64_t node(const EqWheelTarget& target);

private:
    void scheduleEnd();

    EqModel& model_;
    EqLayout layout_;
    Schedule schedule_;
    std::optional<EqWheelTarget> target_;
    // Each event makes the end task it schedules the only live one: a task
    // acts only when no event came after it, and never after this object died.
    std::shared_ptr<std::uint64_t> generation_ = std::make_shared<std::uint64_t>(0);
};

} // namespace zorv
