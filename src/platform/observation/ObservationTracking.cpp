/*
 * Runs a function under a recorder, then puts one tracker on the properties it read and returns a
 * handle that owns that tracker. The registrars refer to the tracker only weakly, so the handle
 * decides how long the observation lasts.
 */
#include "platform/observation/ObservationTracking.h"

#include "platform/observation/ObservationRecorder.h"
#include "platform/observation/ObservationTracker.h"

#include <utility>

namespace zorv::platform {

ObservationHandle::ObservationHandle(std::shared_ptr<ObservationTracker> tracker) noexcept
    : tracker_(std::move(tracker))
{
}

ObservationHandle& ObservationHandle::operator=(ObservationHandle&& other) noexcept
{
    if (this != &other) {
        cancel();
        tracker_ = std::move(other.tracker_);
    }
    return *this;
}

ObservationHandle::~ObservationHandle()
{
    cancel();
}

void ObservationHandle::cancel() noexcept
{
    if (tracker_) {
        tracker_->cancel();
        tracker_.reset();
    }
}

bool ObservationHandle::isPending() const noexcept
{
    return tracker_ && tracker_->isPending();
}

ObservationHandle withObservationTracking(const std::function<void()>& apply, std::function<void()> onChange)
{
    std::vector<std::shared_ptr<ObservationRegistrar>> reads;
    {
        // The recorder is current only inside this block. If apply() throws, its destructor still
        // restores the enclosing recorder, and no tracker has been created yet.
        ObservationRecorder recorder;
        apply();
        reads = recorder.finish();
    }
    auto tracker = std::make_shared<ObservationTracker>(std::move(onChange));
    tracker->observe(reads);
    return ObservationHandle(std::move(tracker));
}

} // namespace zorv::platform
