#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zorv::platform {

// A fixed set of worker threads taking jobs from one queue, first in first out.
class WorkerPool {
public:
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void submit(std::function<void()> job);
    int threadCount() const { return static_cast<int>(threads_.size()); }

    // Blocks until no job is queued or running, jobs submitted meanwhile
    // included. The process calls it on the shared pool before the
    // application object goes, so that no job still reaches for it. Must not
    // be called from a job of this pool.
    void waitUntilIdle();
    // The same, for at most `limit`: true once idle, false when a job was
    // still queued or running then.
    bool waitUntilIdle(std::chrono::milliseconds limit);

    // The process-wide pool, one thread per core.
    static WorkerPool& shared();

private:
    void run(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    // Jobs submitted and not yet finished (queued or running).
    std::size_t unfinished_ = 0;
    std::vector<std::jthread> threads_;
};

} // namespace zorv::platform
