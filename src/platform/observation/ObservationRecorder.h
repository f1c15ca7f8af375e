#pragma once

#include "platform/observation/ObservationRegistrar.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zorv::platform {

// The log of properties read while one observation scope runs. Constructing a
// recorder makes it the current one of this thread; destroying it restores the
// one that was current before, so scopes nest. Only reads on the recorder's own
// thread are logged. Lives on the stack of withObservationTracking.
class ObservationRecorder {
public:
    ObservationRecorder();
    ~ObservationRecorder();
    ObservationRecorder(const ObservationRecorder&) = delete;
    ObservationRecorder& operator=(const ObservationRecorder&) = delete;

    // The innermost recorder of this thread, or null outside any scope. This is
    // the whole cost of a read outside a scope, so it stays inline.
    static ObservationRecorder* current() noexcept { return current_; }

    // Logs a read; repeated reads of one property cost one comparison.
    void record(const std::shared_ptr<ObservationRegistrar>& registrar)
    {
        if (registrar->recordedBy_ != serial_)
            logFirstRead(registrar);
    }

    // Ends the log: returns every property read, each once, and logs them in
    // the enclosing recorder too, since the outer scope read them as well.
    std::vector<std::shared_ptr<ObservationRegistrar>> finish();

    // While one exists, reads on this thread are logged nowhere. Change
    // callbacks run under one: they are called from inside whatever set() is
    // running, which may itself be inside somebody else's scope.
    class Suspension {
    public:
        Suspension() noexcept : saved_(current_) { current_ = nullptr; }
        ~Suspension() { current_ = saved_; }
        Suspension(const Suspension&) = delete;
        Suspension& operator=(const Suspension&) = delete;

    private:
        ObservationRecorder* saved_;
    };

private:
    void logFirstRead(const std::shared_ptr<ObservationRegistrar>& registrar);

    static constinit thread_local ObservationRecorder* current_;

    ObservationRecorder* parent_;
    std::uint64_t serial_;
    std::vector<std::shared_ptr<ObservationRegistrar>> reads_;
};

} // namespace zorv::platform
