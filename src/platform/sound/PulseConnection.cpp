/*
 * Connects to PulseAudio on a threaded main loop and turns its asynchronous answers into bounded
 * waits. A caller takes the Lock, starts an operation and passes it to await(); waitUntil() then
 * sleeps on the loop until a library callback signals, the context dies or the WaitDeadline timer
 * fires. A wait that runs out sets timedOut_, which cuts short the later ones.
 */
#include "platform/sound/PulseConnection.h"

#include "platform/sound/AudioOutputSystem.h"

#include <pulse/error.h>
#include <pulse/rtclock.h>

namespace zorv::platform {

namespace {

bool isDead(pa_context_state_t state)
{
    return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}

// A timer on the connection's loop that wakes the waiting thread once the
// server has had kSoundServerPatience; removed when the wait ends.
class WaitDeadline {
public:
    explicit WaitDeadline(PulseConnection& connection)
        : connection_(connection)
    {
        const auto usec = static_cast<pa_usec_t>(std::chrono::microseconds(kSoundServerPatience).count());
        event_ = pa_context_rttime_new(connection.context(), pa_rtclock_now() + usec, &WaitDeadline::onTime, this);
    }
    ~WaitDeadline()
    {
        // Runs as waitUntil() returns, with the lock still held, so onTime() cannot run on the
        // loop's thread while the event is being freed.
        if (event_)
            pa_threaded_mainloop_get_api(connection_.loop())->time_free(event_);
    }
    WaitDeadline(const WaitDeadline&) = delete;
    WaitDeadline& operator=(const WaitDeadline&) = delete;

    // Without a timer the wait could not be bounded: it counts as run out.
    bool passed() const { return passed_ || !event_; }

private:
    static void onTime(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
    {
        auto* deadline = static_cast<WaitDeadline*>(self);
        deadline->passed_ = true;
        deadline->connection_.signal();
    }

    PulseConnection& connection_;
    pa_time_event* event_ = nullptr;
    bool passed_ = false;
};

} // namespace

PulseTimeout::PulseTimeout()
    : AudioOutputError(pa_strerror(PA_ERR_TIMEOUT) + std::string(": the sound server did not answer"))
{
}

PulseConnection::PulseConnection(const char* clientName)
{
    loop_ = pa_threaded_mainloop_new();
    if (!loop_)
        throw AudioOutputError("could not create the PulseAudio main loop");
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), clientName);
    if (!context_) {
        pa_threaded_mainloop_free(loop_);
        throw AudioOutputError("could not create the PulseAudio context");
    }
    // No lock is needed up to here because the loop's thread has not started. Setting the callback
    // before connecting means no state change is missed.
    pa_context_set_state_callback(context_, &PulseConnection::onContextState, this);

    // Errors are collected here and thrown further down, after the Lock is gone: close() takes the
    // lock itself and then joins the loop's thread. It has to be called by hand, since the
    // destructor does not run for a constructor that throws.
    std::string error;
    if (pa_threaded_mainloop_start(loop_) < 0) {
        error = "could not start the PulseAudio main loop";
    } else {
        Lock lock(*this);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            error = lastError();
        else if (!waitUntil([this] { return isReady(); }))
            error = lastError();
    }
    if (timedOut_) {
        close();
        throw PulseTimeout();
    }
    if (!error.empty()) {
        close();
        throw AudioOutputError(error);
    }
}

PulseConnection::~PulseConnection()
{
    close();
}

void PulseConnection::close()
{
    if (context_) {
        {
            Lock lock(*this);
            // Disconnecting moves the context to PA_CONTEXT_TERMINATED; with the callback still
            // set, that would be reported to lostHandler_ as a lost server.
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
    }
    if (loop_) {
        // Must run without the lock: it waits for the loop's thread to end, and that thread needs
        // the lock to finish.
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }
}

PulseConnection::Lock::Lock(PulseConnection& connection)
    : loop_(connection.loop_)
{
    pa_threaded_mainloop_lock(loop_);
}

PulseConnection::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(loop_);
}

bool PulseConnection::await(pa_operation* operation)
{
    if (!operation)
        return false;
    const bool finished = waitUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    if (!finished)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return finished;
}

void PulseConnection::signal()
{
    pa_threaded_mainloop_signal(loop_, 0);
}

bool PulseConnection::waitUntil(const std::function<bool()>& done)
{
    if (done() || timedOut_)
        return done();
    const WaitDeadline deadline(*this);
    // A signal says only that something happened, perhaps for another waiter, so all three
    // conditions are checked again after each wakeup. A dead context ends the loop without setting
    // timedOut_.
    while (!done() && !isDead(pa_context_get_state(context_)) && !deadline.passed())
        pa_threaded_mainloop_wait(loop_);
    if (!done() && deadline.passed())
        timedOut_ = true;
    return done();
}

bool PulseConnection::isReady() const
{
    return pa_context_get_state(context_) == PA_CONTEXT_READY;
}

std::string PulseConnection::lastError() const
{
    return pa_strerror(pa_context_errno(context_));
}

void PulseConnection::onContextState(pa_context* context, void* self)
{
    auto* connection = static_cast<PulseConnection*>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY)
        connection->wasReady_ = true;
    else if (isDead(state) && connection->wasReady_) {
        // Cleared so that one loss is reported once. A connection that fails before it was ever
        // ready skips the handler; the constructor's wait sees the dead state and throws instead.
        connection->wasReady_ = false;
        if (connection->lostHandler_)
            connection->lostHandler_();
    }
    connection->signal();
}

} // namespace zorv::platform
