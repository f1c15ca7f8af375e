/*
 * Runs a PulseAudio context on the library's own loop thread and turns its asynchronous calls into
 * blocking ones. The constructor returns only with a context that became ready and otherwise
 * throws. Callers take a Lock, start an operation and pass it to await, or sleep in waitUntil,
 * until signal wakes them from the loop thread.
 */
#include "platform/PulseConnection.h"

#include "platform/AudioOutputSystem.h"

#include <pulse/error.h>

namespace zorv::platform {

namespace {

bool isDead(pa_context_state_t state)
{
    return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}

} // namespace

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
    pa_context_set_state_callback(context_, &PulseConnection::onContextState, this);

    std::string error;
    if (pa_threaded_mainloop_start(loop_) < 0) {
        error = "could not start the PulseAudio main loop";
    } else {
        Lock lock(*this);
        // PA_CONTEXT_NOAUTOSPAWN makes the connection fail when no server is running, rather than
        // start one.
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            error = lastError();
        else if (!waitUntil([this] { return isReady(); }))
            error = lastError();
    }
    // Errors are acted on only here, after the Lock is gone, because close stops the loop and that
    // must not happen under the lock. The destructor does not run for a constructor that throws,
    // so close is called by hand.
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
            // Cleared first, so the state change caused by disconnecting does not reach the lost
            // handler.
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
    }
    if (loop_) {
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
    // Waiting releases the lock while asleep, so the caller must hold it and must not be on the
    // loop thread. A dead context also ends the wait, so true does not mean the operation
    // succeeded.
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING && !isDead(pa_context_get_state(context_)))
        pa_threaded_mainloop_wait(loop_);
    pa_operation_unref(operation);
    return true;
}

void PulseConnection::signal()
{
    pa_threaded_mainloop_signal(loop_, 0);
}

bool PulseConnection::waitUntil(const std::function<bool()>& done)
{
    while (!done() && !isDead(pa_context_get_state(context_)))
        pa_threaded_mainloop_wait(loop_);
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
        // Reset before the call, so a further dead state does not report the same loss twice.
        connection->wasReady_ = false;
        if (connection->lostHandler_)
            connection->lostHandler_();
    }
    connection->signal();
}

} // namespace zorv::platform
