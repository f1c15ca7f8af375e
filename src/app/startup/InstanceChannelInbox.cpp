/*
 * Passes requests between threads through a mutex-guarded queue: put() appends one and posts a
 * call to the main thread, and whichever of deliver() or take() reaches a request first removes
 * it.
 */
#include "app/startup/InstanceChannelInbox.h"

#include <QObject>

#include <iterator>
#include <utility>

namespace zorv {

InstanceChannelInbox::InstanceChannelInbox(Deliver deliver)
    : deliver_(std::move(deliver))
    , mainContext_(std::make_unique<QObject>())
{
}

InstanceChannelInbox::~InstanceChannelInbox() = default;

void InstanceChannelInbox::put(std::vector<std::filesystem::path> files)
{
    {
        const std::lock_guard lock(mutex_);
        taken_.push_back(std::move(files));
    }
    // Two puts before the event loop runs post two calls: the first delivers both requests, the
    // second finds the queue empty.
    QMetaObject::invokeMethod(mainContext_.get(), [this] { deliver(); }, Qt::QueuedConnection);
}

void InstanceChannelInbox::deliver()
{
    for (;;) {
        std::vector<std::filesystem::path> files;
        {
            const std::lock_guard lock(mutex_);
            if (taken_.empty())
                return;
            files = std::move(taken_.front());
            taken_.pop_front();
        }
        // Runs with the mutex free, so the callback may itself call put() or take() without
        // deadlock.
        deliver_(files);
    }
}

std::vector<std::vector<std::filesystem::path>> InstanceChannelInbox::take()
{
    const std::lock_guard lock(mutex_);
    std::vector<std::vector<std::filesystem::path>> requests(
        std::make_move_iterator(taken_.begin()), std::make_move_iterator(taken_.end()));
    taken_.clear();
    return requests;
}

} // namespace zorv
