#pragma once

#include "platform/observation/ObservationRegistrar.h"

#include <functional>
#include <memory>
#include <vector>

namespace zorv::platform {

// The state behind an ObservationHandle: the change callback and the
// properties it waits on. It joins each property's registrar and calls the
// callback once, on the first change of any of them.
class ObservationTracker : public std::enable_shared_from_this<ObservationTracker> {
public:
    explicit ObservationTracker(std::function<void()> onChange);
    ~ObservationTracker();
    ObservationTracker(const ObservationTracker&) = delete;
    ObservationTracker& operator=(const ObservationTracker&) = delete;

    // Starts waiting on these properties. Must be owned by a shared_ptr.
    void observe(const std::vector<std::shared_ptr<ObservationRegistrar>>& registrars);

    // A watched property changed: leave every registrar, then call the
    // callback, unless it has already fired or was cancelled.
    void fire();

    // Never call the callback; leave every registrar.
    void cancel() noexcept;

    bool isPending() const noexcept { return static_cast<bool>(onChange_); }

private:
    void leaveAll() noexcept;

    std::function<void()> onChange_; // empty once fired or cancelled
    std::vector<std::weak_ptr<ObservationRegistrar>> registrars_;
};

} // namespace zorv::platform
