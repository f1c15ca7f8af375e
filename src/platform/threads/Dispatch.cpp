#include "platform/threads/Dispatch.h"

#include "platform/threads/LongWork.h"
#include "platform/threads/WorkerPool.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace zorv::platform {

namespace {

QObject* mainContext()
{
    QCoreApplication* app = QCoreApplication::instance();
    Q_ASSERT_X(app, "zorv::platform", "main-thread dispatch needs the application object");
    return app;
}

} // namespace

void onMain(std::function<void()> fn)
{
    // Background work may finish while the process ends, after the event loop
    // and the application object are gone: nothing would ever run its result.
    if (!QCoreApplication::instance() && QCoreApplication::closingDown())
        return;
    QMetaObject::invokeMethod(
        mainContext(), [fn = std::move(fn)]() mutable { runUnlessLongWork(std::move(fn)); }, Qt::QueuedConnection);
}

void after(double seconds, std::function<void()> fn)
{
    const int ms = static_cast<int>(std::clamp(seconds * 1000.0, 0.0, 2147483647.0));
    // QTimer::singleShot must be armed on the thread whose loop runs the timer.
    onMain([ms, fn = std::move(fn)]() mutable {
        QTimer::singleShot(ms, Qt::PreciseTimer, mainContext(), std::move(fn));
    });
}

bool isMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

struct RepeatingTimer::Impl {
    QTimer timer;
    QMetaObject::Connection connection;
};

RepeatingTimer::RepeatingTimer()
    : impl_(std::make_unique<Impl>())
{
    impl_->timer.setTimerType(Qt::PreciseTimer);
}

RepeatingTimer::~RepeatingTimer() = default;

void RepeatingTimer::start(double intervalSeconds, std::function<void()> fn)
{
    stop();
    impl_->connection = QObject::connect(&impl_->timer, &QTimer::timeout, std::move(fn));
    impl_->timer.start(static_cast<int>(std::max(0.0, intervalSeconds * 1000.0)));
}

void RepeatingTimer::stop()
{
    impl_->timer.stop();
    QObject::disconnect(impl_->connection);
}

bool RepeatingTimer::isActive() const
{
    return impl_->timer.isActive();
}

int activeProcessorCount()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

void runInBackground(std::function<void()> fn)
{
    WorkerPool::shared().submit(std::move(fn));
}

namespace {

// The work runWaitingOnADisk runs, counted until it ends. Never destroyed:
// a thread a disk held may end while the process ends, after the statics.
struct DiskWaitingWork {
    std::mutex mutex;
    std::condition_variable idle;
    std::size_t running = 0;

    void started()
    {
        const std::lock_guard lock(mutex);
        ++running;
    }
    void ended()
    {
        const std::lock_guard lock(mutex);
        if (--running == 0)
            idle.notify_all();
    }
    void waitUntilIdle()
    {
        std::unique_lock lock(mutex);
        idle.wait(lock, [this] { return running == 0; });
    }
    bool waitUntilIdle(std::chrono::steady_clock::time_point until)
    {
        std::unique_lock lock(mutex);
        return idle.wait_until(lock, until, [this] { return running == 0; });
    }
};

DiskWaitingWork& diskWaitingWork()
{
    static DiskWaitingWork* const work = new DiskWaitingWork;
    return *work;
}

} // namespace

void runWaitingOnADisk(std::function<void()> fn)
{
    DiskWaitingWork& work = diskWaitingWork();
    work.started();
    // Kept here until its thread runs, for the pool where no thread can be
    // made (whose threads, made already, may then be held behind it).
    auto job = std::make_shared<std::function<void()>>(std::move(fn));
    try {
        std::thread([job, &work]() mutable {
            (*job)();
            job = nullptr; // what it holds goes before it counts as ended
            work.ended();
        }).detach();
    } catch (const std::system_error&) {
        work.ended();
        runInBackground(std::move(*job));
    }
}

void waitForBackgroundWork()
{
    // The work that may wait on a disk first: it may hand work to the pool.
    diskWaitingWork().waitUntilIdle();
    WorkerPool::shared().waitUntilIdle();
}

bool waitForBackgroundWork(std::chrono::milliseconds limit)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + limit;
    if (!diskWaitingWork().waitUntilIdle(until))
        return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    return WorkerPool::shared().waitUntilIdle(std::max(left, std::chrono::milliseconds(0)));
}

namespace {

// Shared between the caller and the helpers it enlisted. Helpers that start
// after every index is taken leave without touching fn, so the caller may
// return while such late helpers are still queued.
struct PerformState {
    const std::function<void(std::size_t)>* fn;
    std::size_t count;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::mutex mutex;
    std::condition_variable finished;

    void work()
    {
        std::size_t finishedHere = 0;
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            (*fn)(i);
            ++finishedHere;
        }
        if (finishedHere && done.fetch_add(finishedHere) + finishedHere == count) {
            std::lock_guard lock(mutex);
            finished.notify_all();
        }
    }
};

} // namespace

void concurrentPerform(std::size_t count, const std::function<void(std::size_t)>& fn)
{
    if (count == 0)
        return;
    if (count == 1) {
        fn(0);
        return;
    }
    auto state = std::make_shared<PerformState>();
    state->fn = &fn;
    state->count = count;
    const std::size_t helpers = std::min<std::size_t>(count, activeProcessorCount()) - 1;
    for (std::size_t h = 0; h < helpers; ++h)
        WorkerPool::shared().submit([state] { state->work(); });
    state->work();
    std::unique_lock lock(state->mutex);
    state->finished.wait(lock, [&] { return state->done.load() == count; });
}

} // namespace zorv::platform
