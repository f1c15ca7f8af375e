/*
 * Turns scroll events over the equaliser panel into changes of one knob or of one band's Q. The
 * first event of a gesture fixes the target through targetAt and marks its node active; that event
 * and the later ones pass through step, whose result goes to the model, and each restarts the
 * countdown that ends the gesture. The target and a shared counter are the only state carried
 * between events.
 */
#include "ui/eq/EqWheelEditing.h"

#include "dsp/eq/EqModel.h"
#include "platform/threads/Dispatch.h"
#include "ui/eq/EqGraphGeometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zorv {

namespace {

const double lnHundred = std::log(100.0);

// Inherits the call operators of several lambdas, so std::visit picks the one matching the
// alternative held.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// A knob position held to 0 ... 1; anything not above 0 (a NaN too) is 0.
double limited(double position)
{
    if (!(position > 0))
        return 0;
    return std::min(position, 1.0);
}

} // namespace

EqWheelEditing::EqWheelEditing(EqModel& model, const EqLayout& layout, Schedule schedule)
    : model_(model), layout_(layout), schedule_(std::move(schedule))
{
    if (!schedule_)
        schedule_ = [](double seconds, std::function<void()> task) { platform::after(seconds, std::move(task)); };
}

EqWheelEditing::~EqWheelEditing()
{
    // A panel closed in the middle of a gesture must not leave its node
    // highlighted for the next one.
    if (target_)
        model_.activeNode.set(std::nullopt);
}

void EqWheelEditing::wheel(QPointF point, double deltaY, QSizeF panelSize, bool shift,
                           const EqKnobFrames& knobFrames)
{
    if (deltaY == 0 || !std::isfinite(deltaY))
        return;
    if (!target_) {
        target_ = targetAt(point, panelSize, layout_, model_.settings(), model_.dbRange.peek(), knobFrames);
        // Nothing was picked, so no end is scheduled and the next event picks afresh.
        if (!target_)
            return;
        model_.activeNode.set(node(*target_));
    }
    model_.set(step(model_.settings(), *target_, deltaY, shift));
    scheduleEnd();
}

void EqWheelEditing::scheduleEnd()
{
    // With two quick events the tasks hold 1 and 2; when the first fires the counter is already 2,
    // so it does nothing.
    const std::uint64_t mine = ++*generation_;
    std::weak_ptr<std::uint64_t> generation = generation_;
    schedule_(endDelay, [this, generation, mine] {
        // The lock fails once the editor is gone, so it must come before any use of its members.
        const auto live = generation.lock();
        if (!live || *live != mine)
            return;
        target_.reset();
        model_.activeNode.set(std::nullopt);
    });
}

std::optional<EqWheelTarget> EqWheelEditing::targetAt(QPointF point, QSizeF panelSize, const EqLayout& layout,
                                                      const EqSettings& settings, double dbRange,
                                                      const EqKnobFrames& knobFrames)
{
    for (const auto& [id, frame] : knobFrames) {
        if (frame.adjusted(-knobReach, -knobReach, knobReach, knobReach).contains(point))
            return id;
    }
    const double graphWidth = panelSize.width() - layout.dbRulerWidth;
    const double graphHeight = layout.graphHeight(panelSize.height());
    const QRectF graphArea(0, layout.topBarHeight, graphWidth, graphHeight);
    if (!graphArea.contains(point))
        return std::nullopt;
    const EqGrid grid{graphWidth, graphHeight, dbRange};
    // The point is shifted up by the top bar because the grid starts at the graph's own top edge.
    const int64_t nearest = EqGraphGeometry::nearestNode(grid, settings, point - QPointF(0, layout.topBarHeight));
    if (nearest < 0 || static_cast<std::size_t>(nearest) >= settings.bands.size())
        return std::nullopt;
    return EqWheelQ{nearest};
}

EqSettings EqWheelEditing::step(const EqSettings& settings, const EqWheelTarget& target, double deltaY, bool shift)
{
    const double s = shift ? fineFactor : 1;
    EqSettings next = settings;
    std::visit(Overloaded{
                   [&](const EqKnobID& id) {
                       // A delta of 72 moves the knob by 72 / 720 / 2 = 0.05 of its range, with
                       // Shift by a sixth of that.
                       id.apply(limited(id.normalized(settings) + deltaY / knobUnits / (2 * s)), next);
                   },
                   [&](const EqWheelQ& q) {
                       // Checked at every event: the target outlives the settings it was picked
                       // from, and the band may be gone by now.
                       if (q.band >= 0 && static_cast<std::size_t>(q.band) < next.bands.size())
                           next.bands[static_cast<std::size_t>(q.band)].q *= std::exp(deltaY * lnHundred / qUnits / s);
                   },
               },
               target);
    return next;
}

int64_t EqWheelEditing::node(const EqWheelTarget& target)
{
    return std::visit(Overloaded{
                          [](const EqKnobID& id) { return id.node; },
                          [](const EqWheelQ& q) { return q.band; },
                      },
                      target);
}

} // namespace zorv
