#include "platform/observation/ObservationRegistrar.h"

#include "platform/observation/ObservationTracker.h"

#include <utility>

namespace zorv::platform {

void ObservationRegistrar::announce()
{
    // Every listed tracker fires now and would leave the list anyway, so the
    // list is handed over whole. After this line `this` is not touched: a
    // callback may destroy the property that owns this registrar.
    const auto waiting = std::exchange(observers_, {});
    for (const auto& observer : waiting)
        if (const auto tracker = observer.tracker.lock())
            tracker->fire();
}

} // namespace zorv::platform
