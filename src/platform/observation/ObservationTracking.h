#pragma once

#include <functional>
#include <memory>

namespace zorv::platform {

class ObservationTracker;

// Keeps one observation alive: destroying, resetting or reassigning the handle
// cancels it, and the callback is never called afterwards. Move-only.
class [[nodiscard]] ObservationHandle {
public:
    ObservationHandle() noexcept = default;
    ObservationHandle(ObservationHandle&& other) noexcept = default;
    ObservationHandle& operator=(ObservationHandle&& other) noexcept;
    ~ObservationHandle();
    ObservationHandle(const ObservationHandle&) = delete;
    ObservationHandle& operator=(const ObservationHandle&) = delete;

    void cancel() noexcept;
    // True until the callback has been called or the observation cancelled.
    bool isPending() const noexcept;

private:
    friend ObservationHandle withObservationTracking(const std::function<void()>&, std::function<void()>);
    explicit ObservationHandle(std::shared_ptr<ObservationTracker> tracker) noexcept;

    std::shared_ptr<ObservationTracker> tracker_;
};

// Runs apply() and records every observable property it reads on this thread
// (Observable::get and the implicit read; peek does not record). When any of
// them later changes, onChange is called once; further changes do not call it
// again, so a view repaints and tracks anew. The usual view loop:
//
//     void View::refresh()
//     {
//         observation_ = withObservationTracking([&] { paintFrom(model_); },
//                                                [this] { scheduleRefresh(); });
//     }
//
// Timing: onChange is called synchronously inside the set() or update() that
// changed the property, after the new value is stored and after that
// property's assignment effect has run, so it sees the model as the change
// left it. It runs outside any observation scope: its own reads are recorded
// only by a scope it opens itself, and it may read, change properties, track
// again or drop its own handle. Changes made by apply() itself are not seen
// (properties are watched from the moment apply() returns).
//
// Scopes nest: an inner scope records into its own observation and also into
// every enclosing one. An observation whose properties are all destroyed
// simply never fires. Main-thread (one thread) use only, like the properties.
ObservationHandle withObservationTracking(const std::function<void()>& apply, std::function<void()> onChange);

} // namespace zorv::platform
