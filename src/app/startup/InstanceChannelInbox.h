#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QObject;

namespace zorv {

// The requests the channel's thread took, on their way to the main thread,
// in the order they were taken. Made on the main thread.
class InstanceChannelInbox final {
public:
    using Deliver = std::function<void(const std::vector<std::filesystem::path>& files)>;

    // `deliver` runs on the main thread with each request's files.
    explicit InstanceChannelInbox(Deliver deliver);
    ~InstanceChannelInbox();
    InstanceChannelInbox(const InstanceChannelInbox&) = delete;
    InstanceChannelInbox& operator=(const InstanceChannelInbox&) = delete;

    // From any thread: queues the request, to be delivered once the main
    // thread's event loop is free (requests still queued go with the inbox).
    void put(std::vector<std::filesystem::path> files);
    // On the main thread: delivers every request queued, now.
    void deliver();
    // Any thread: the requests queued, which are then never delivered.
    std::vector<std::vector<std::filesystem::path>> take();

private:
    Deliver deliver_;
    std::mutex mutex_;
    std::deque<std::vector<std::filesystem::path>> taken_;
    // Lives on the main thread; deliveries are queued to it, and go with it.
    std::unique_ptr<QObject> mainContext_;
};

} // namespace zorv
