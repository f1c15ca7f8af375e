#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zorv::platform {

class ObservationTracker;

// The trackers waiting for one observable property to change. Every Observable
// owns one through a shared_ptr, so that trackers can refer to it weakly and
// either side may go away first.
//
// Only trackers that are still waiting are listed: a tracker leaves every
// registrar it joined as soon as it fires or is cancelled, so a property that
// is read on every repaint but rarely changes does not collect dead entries.
//
// Like the property it belongs to, a registrar is used on one thread.
class ObservationRegistrar {
public:
    ObservationRegistrar() = default;
    ObservationRegistrar(const ObservationRegistrar&) = delete;
    ObservationRegistrar& operator=(const ObservationRegistrar&) = delete;

    bool isObserved() const noexcept { return !observers_.empty(); }
    std::size_t observerCount() const noexcept { return observers_.size(); }

    // Fires every waiting tracker, in the order they started waiting. Each one
    // fires at most once; trackers that start waiting during the callbacks wait
    // for the next change.
    void announce();

private:
    friend class ObservationRecorder;
    friend class ObservationTracker;

    struct Observer {
        const ObservationTracker* key; // identity, for leaving
        std::weak_ptr<ObservationTracker> tracker;
    };

    std::vector<Observer> observers_;
    // The serial of the last recorder that logged a read of this property, so
    // repeated reads in one scope are logged once without a lookup.
    std::uint64_t recordedBy_ = 0;
};

} // namespace zorv::platform
