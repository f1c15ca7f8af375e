/*
 * Runs submitted jobs on threads that share one locked queue, with a count of unfinished jobs that
 * goes up in submit and down only after a job has run, so a waiter never takes a popped but
 * running job for idleness.
 */
#include "platform/threads/WorkerPool.h"

#include "platform/threads/Dispatch.h"

namespace zorv::platform {

WorkerPool::WorkerPool(int threads)
{
    threads_.reserve(threads);
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this](std::stop_token stop) { run(stop); });
}

WorkerPool::~WorkerPool()
{
    // All are asked to stop before the first join, so the threads wind down together rather than
    // one after another.
    for (auto& t : threads_)
        t.request_stop();
    wake_.notify_all();
    threads_.clear(); // joins
}

void WorkerPool::submit(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        ++unfinished_;
    }
    wake_.notify_one();
}

void WorkerPool::waitUntilIdle()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return unfinished_ == 0; });
}

bool WorkerPool::waitUntilIdle(std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, limit, [this] { return unfinished_ == 0; });
}

void WorkerPool::run(std::stop_token stop)
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            // False only when a stop was asked for and the queue is empty, so jobs still queued at
            // destruction are run before the threads end.
            if (!wake_.wait(lock, stop, [this] { return !jobs_.empty(); }))
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
        job = nullptr; // what it holds goes before the pool counts it finished
        std::lock_guard lock(mutex_);
        if (--unfinished_ == 0)
            idle_.notify_all();
    }
}

WorkerPool& WorkerPool::shared()
{
    static WorkerPool pool(activeProcessorCount());
    return pool;
}

} // namespace zorv::platform
