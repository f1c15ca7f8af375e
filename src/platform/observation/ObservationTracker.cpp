#include "platform/observation/ObservationTracker.h"

#include "platform/observation/ObservationRecorder.h"

#include <utility>

namespace zorv::platform {

ObservationTracker::ObservationTracker(std::function<void()> onChange)
    : onChange_(std::move(onChange))
{
}

ObservationTracker::~ObservationTracker()
{
    leaveAll();
}

void ObservationTracker::observe(const std::vector<std::shared_ptr<ObservationRegistrar>>& registrars)
{
    registrars_.reserve(registrars_.size() + registrars.size());
    for (const auto& registrar : registrars) {
        registrar->observers_.push_back({this, weak_from_this()});
        registrars_.push_back(registrar);
    }
}

void ObservationTracker::fire()
{
    if (!onChange_)
        return;
    // Taken out before the call: the callback may cancel or destroy this
    // tracker's handle, and a further change made by the callback finds the
    // tracker already fired instead of calling it again.
    auto onChange = std::exchange(onChange_, nullptr);
    leaveAll();
    const ObservationRecorder::Suspension outsideAnyScope;
    onChange();
}

void ObservationTracker::cancel() noexcept
{
    onChange_ = nullptr;
    leaveAll();
}

void ObservationTracker::leaveAll() noexcept
{
    for (const auto& weak : registrars_)
        if (const auto registrar = weak.lock())
            std::erase_if(registrar->observers_, [this](const auto& observer) { return observer.key == this; });
    registrars_.clear();
}

} // namespace zorv::platform
