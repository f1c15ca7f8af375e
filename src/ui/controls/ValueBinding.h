#pragma once

#include "platform/observation/Observation.h"

#include <functional>
#include <utility>

namespace zorv::ui {

// A two-way binding a control reads and writes: usually one observable
// property of the editor model, read through observation (so a control that
// reads it while painting repaints when it changes) and written through its
// set(), which runs the model's effect for that property.
template <class T>
struct ValueBinding {
    std::function<T()> get;
    std::function<void(T)> set;

    template <platform::Announce announce>
    static ValueBinding to(platform::Observable<T, announce>& property)
    {
        return {[&property] { return property.get(); }, [&property](T value) { property.set(std::move(value)); }};
    }
};

} // namespace zorv::ui
