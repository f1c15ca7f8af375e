#pragma once

#include <pulse/context.h>
#include <pulse/operation.h>
#include <pulse/thread-mainloop.h>

#include "platform/sound/AudioOutputSystem.h"
#include "platform/threads/Patience.h"

#include <chrono>
#include <functional>
#include <string>

namespace zorv::platform {

// The server took longer than kSoundServerPatience to answer: it hangs or
// was stopped.
class PulseTimeout final : public AudioOutputError {
public:
    PulseTimeout();
};

// One connection to the PulseAudio server with its own threaded main loop:
// the library's callbacks run on that loop's thread with the loop locked.
// Other threads take the lock (Lock) around every call into the library.
// Internal to the platform layer.
//
// No wait on the server is longer than kSoundServerPatience: a server that
// accepts the connection and then never answers (hung, or stopped with
// SIGSTOP) must not hold the thread that asked, which is often the main
// thread.
class PulseConnection {
public:
    // Connects and waits until the context is ready; throws AudioOutputError
    // with the server's message, PulseTimeout when it did not answer in time.
    // Never starts a server.
    explicit PulseConnection(const char* clientName);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    class Lock {
    public:
        explicit Lock(PulseConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };

    pa_context* context() const { return context_; }
    pa_threaded_mainloop* loop() const { return loop_; }

    // With the lock held: waits until the operation has finished (or the
    // connection died, or the server did not answer in time) and releases it;
    // an unfinished operation is cancelled, so its callback never runs.
    // Whether it finished; false for a null operation.
    bool await(pa_operation* operation);
    // Wakes a thread waiting in await() or waitUntil(); for library callbacks.
    void signal();
    // With the lock held: waits (releasing the lock meanwhile) until done()
    // holds, the connection died or kSoundServerPatience passed; returns done().
    // Once a wait has run out, later ones return at once: the server hangs.
    bool waitUntil(const std::function<bool()>& done);
    // With the lock held: a wait ran out before the server answered.
    bool timedOut() const { return timedOut_; }

    // With the lock held: the context is connected and usable.
    bool isReady() const;
    // With the lock held: the text of the context's last error.
    std::string lastError() const;

    // Called on the loop's thread when a ready connection is lost (the server
    // went away). Set it before the connection can be lost, with the lock held.
    void setLostHandler(std::function<void()> handler) { lostHandler_ = std::move(handler); }

private:
    void close();
    static void onContextState(pa_context* context, void* self);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    std::function<void()> lostHandler_;
    bool wasReady_ = false;
    bool timedOut_ = false;
};

} // namespace zorv::platform
