#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace zorv::platform {

// Main-thread work runs on the Qt event loop of the application object, which
// must exist before any of these is called.

// Runs fn on the main thread, after the current event has been handled.
// Safe to call from any thread. Once the application object has been
// destroyed (the process is ending) fn is dropped.
void onMain(std::function<void()> fn);

// Runs fn on the main thread after the given delay (negative counts as 0).
// Safe to call from any thread.
void after(double seconds, std::function<void()> fn);

// True on the thread that runs the application's event loop.
bool isMainThread();

// A timer on the main thread that calls fn every interval until stopped or
// destroyed. Main thread only.
class RepeatingTimer {
public:
    RepeatingTimer();
    ~RepeatingTimer();
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    void start(double intervalSeconds, std::function<void()> fn);
    void stop();
    bool isActive() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The number of cores work is spread over (at least 1).
int activeProcessorCount();

// Runs fn on a background worker thread (a small pool shared by the process).
// Work that may wait on a disk that does not answer never goes there
// (runWaitingOnADisk): it would take a worker the rest of the work needs.
void runInBackground(std::function<void()> fn);

// Runs fn, work that may wait on a disk (reading a file to open it), on a
// thread of its own: a stick that stopped answering holds as many of them as
// it holds files being read, and none of the pool's workers, so other files
// and the editor's own background work go on. Any thread.
void runWaitingOnADisk(std::function<void()> fn);

// Waits until every job of the pool and every work runWaitingOnADisk runs has
// finished, those started meanwhile included. A program calls it after its event loop ends and before the
// application object is destroyed, so that no job still running posts to (or
// otherwise reaches) an application that is going away. Main thread only.
void waitForBackgroundWork();
// The same, for at most `limit` in all: true once every job has finished,
// false when one was still queued or running then (one stuck on a disk that
// does not answer, say).
bool waitForBackgroundWork(std::chrono::milliseconds limit);

// Calls fn(i) for every i in 0 ..< count, spread over the cores, and returns
// when every call has finished. The calling thread takes part, so it may be
// called from a background worker too. Each call must touch only its own slot.
void concurrentPerform(std::size_t count, const std::function<void(std::size_t)>& fn);

} // namespace zorv::platform
