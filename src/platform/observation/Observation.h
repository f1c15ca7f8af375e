#pragma once

// The observation facility models and views share. A model keeps what views
// show in Observable<T> properties; a view paints inside
// withObservationTracking (ObservationTracking.h) and is called back once when
// any property it read changes. Bookkeeping no view shows stays a plain member.

#include "platform/observation/ObservationRecorder.h"
#include "platform/observation/ObservationRegistrar.h"
#include "platform/observation/ObservationTracking.h"

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace zorv::platform {

// Which assignments tell observers.
enum class Announce {
    onChange,   // set() compares with ==; an equal value is stored silently
    onEverySet, // every set() announces (types without a meaningful equality)
};

// Types with == compare; others announce every set. A type whose == exists
// only on paper (std::vector of a type without ==) must name onEverySet.
template <class T>
inline constexpr Announce defaultAnnounce = std::equality_comparable<T> ? Announce::onChange : Announce::onEverySet;

// Runs after every set() and update() of one property, once the value is
// stored and before observers are told; `changed` says whether they will be.
using AssignmentEffect = std::function<void(bool changed)>;

// An effect for every assignment, an equal value included (storing a setting).
inline AssignmentEffect everyAssignment(std::function<void()> fn)
{
    return [fn = std::move(fn)](bool) { fn(); };
}

// An effect only when the value really changed (re-detecting after a change).
inline AssignmentEffect whenChanged(std::function<void()> fn)
{
    return [fn = std::move(fn)](bool changed) {
        if (changed)
            fn();
    };
}

// One observable property. Reads through get() (or the implicit conversion)
// are recorded by the current observation scope of this thread; writes tell
// the observers synchronously, after the store (see withObservationTracking).
// Belongs to one thread, like the model that holds it; neither copied nor
// moved, since observers are tied to this property.
template <class T, Announce announce = defaultAnnounce<T>>
class Observable {
public:
    Observable()
        requires std::default_initializable<T>
        : Observable(T{})
    {
    }
    explicit Observable(T initial)
        : value_(std::move(initial))
        , registrar_(std::make_shared<ObservationRegistrar>())
    {
    }
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    // The value, recorded as read by the current observation scope.
    const T& get() const
    {
        if (ObservationRecorder* recorder = ObservationRecorder::current())
            recorder->record(registrar_);
        return value_;
    }
    operator const T&() const { return get(); }

    // The value without recording a read, for bookkeeping that must not make
    // its caller depend on the property.
    const T& peek() const noexcept { return value_; }

    // Stores the value (always, even an equal one) and returns whether
    // observers were told: with Announce::onChange only when it differs by ==
    // (a NaN never equals itself, so it always announces).
    bool set(T value)
    {
        bool changed = true;
        if constexpr (announce == Announce::onChange)
            changed = !(value_ == value);
        value_ = std::move(value);
        finishAssignment(changed);
        return changed;
    }

    // Changes the value in place (append, toggle, count up) and announces once,
    // whatever fn did. Counts as a read, as any read-modify-write does.
    template <std::invocable<T&> Fn>
    void update(Fn&& fn)
    {
        get();
        std::forward<Fn>(fn)(value_);
        finishAssignment(true);
    }

    // The model's side effect of assigning this property, built with
    // everyAssignment() or whenChanged(); it runs for writes through any path,
    // a control's two-way binding included. One per property; empty removes it.
    void setEffect(AssignmentEffect effect) { effect_ = std::move(effect); }

    // How many observations are waiting on this property (diagnostics).
    std::size_t observerCount() const noexcept { return registrar_->observerCount(); }

private:
    void finishAssignment(bool changed)
    {
        if (effect_)
            effect_(changed);
        // Last: a callback may destroy the model that holds this property.
        if (changed && registrar_->isObserved())
            registrar_->announce();
    }

    T value_;
    std::shared_ptr<ObservationRegistrar> registrar_;
    AssignmentEffect effect_;
};

} // namespace zorv::platform
