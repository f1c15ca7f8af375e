#include "platform/threads/MainThreadRelay.h"

#include "platform/threads/Dispatch.h"

#include <QCoreApplication>

#include <mutex>
#include <utility>

namespace zorv::platform {

namespace {

// Library threads keep running while the application object is destroyed at
// exit (the sound server's events keep coming). The gate closes from the
// application's destructor, and a post either reaches the event loop before
// that or is dropped.
std::mutex gateMutex;
bool gateClosed = false;

void closeGate()
{
    std::lock_guard lock(gateMutex);
    gateClosed = true;
}

} // namespace

MainThreadRelay::MainThreadRelay(std::function<void()> callback)
    : callback_(std::move(callback))
{
    static std::once_flag hooked;
    std::call_once(hooked, [] { qAddPostRoutine(closeGate); });
}

void MainThreadRelay::post()
{
    if (pending_.exchange(true))
        return;
    std::lock_guard lock(gateMutex);
    if (gateClosed || !QCoreApplication::instance()) {
        pending_ = false;
        return;
    }
    onMain([self = shared_from_this()] { self->deliver(); });
}

void MainThreadRelay::cancel()
{
    cancelled_ = true;
    callback_ = nullptr;
}

void MainThreadRelay::deliver()
{
    pending_ = false;
    if (cancelled_ || !callback_)
        return;
    // A copy: the callback may cancel this relay (and drop its owner) while it runs.
    auto callback = callback_;
    callback();
}

} // namespace zorv::platform
