#include "app/startup/UnplannedEnd.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/files/FileSystemDeadline.h"
#include "platform/system/Log.h"
#include "platform/threads/Dispatch.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace zorv::UnplannedEnd {

// The calls of the EndHooks living, shared with whatever runs them.
struct HookState {
    const EndHooks::Calls calls;
    // Held shared while `keep` runs, on any thread; the owner takes it
    // alone as it goes, after which `keep` no longer runs.
    std::shared_mutex keeping;
    bool owned = true;

    explicit HookState(EndHooks::Calls made) : calls(std::move(made)) {}

    void keep()
    {
        const std::shared_lock lock(keeping);
        if (owned && calls.keep)
            calls.keep();
    }
};

namespace {

// The signals that end the run: SIGTERM (a logout, `kill`), and SIGINT
// (Ctrl+C in a terminal) and SIGHUP (the terminal closed) but where the
// process started with them ignored (`nohup`, a script's background job),
// as the convention is. Set once, before the taking thread starts.
sigset_t endingSignals;

sigset_t endingSignalsAtStart()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    for (const int signal : {SIGINT, SIGHUP}) {
        struct sigaction action {};
        const bool ignored = ::sigaction(signal, nullptr, &action) == 0 && !(action.sa_flags & SA_SIGINFO)
            && action.sa_handler == SIG_IGN;
        if (!ignored)
            sigaddset(&set, signal);
    }
    return set;
}

// The signals blocked when the process started, which its children start
// with again.
sigset_t startingMask;

void childStartsWithTheStartingMask()
{
    ::pthread_sigmask(SIG_SETMASK, &startingMask, nullptr);
}

// Held by whatever ends the process from here on: the exit handler and the
// watch.
std::mutex ending;
// Set once main has returned: the process ends its usual way, destroying
// what the watch would use.
bool exiting = false;
// Set once the settings store exists (the first EndHooks made it): before,
// the watch has nothing to write.
bool settingsMade = false;

// The calls of the EndHooks living, if any: set and cleared by it on the
// main thread, taken by whatever ends the run.
std::mutex hooksMutex;
std::shared_ptr<HookState> livingHooks;

std::shared_ptr<HookState> currentHooks()
{
    const std::lock_guard lock(hooksMutex);
    return livingHooks;
}

// Taken by the first keep-and-write: any other waits for it to end, then
// does nothing (the watch's, where the main thread's outlasts its wait).
std::once_flag keptAndWritten;

// The one keep-and-write of every end (keepAndWrite), with what it uses
// given.
void keepAndWriteWith(HookState* hooks, platform::UserDefaults& settings)
{
    std::call_once(keptAndWritten, [&] {
        if (hooks)
            hooks->keep();
        settings.synchronize();
    });
}

// The pipe by which the taking thread has the event loop ended: written
// there, read by the loop once the first EndHooks has made its notifier.
int loopEnd[2] = {-1, -1};
// The signal that came, once it came.
std::atomic<int> signalTakenNow = 0;

// Where what normally ends the run after a signal or an exit() does not end
// it in time (the main thread held by a call waiting on a disk that does not
// answer: a file panel's look at a folder on it, in the kernel), this ends
// it all the same, the settings kept as after Quit.
void watchTheEnd(int status)
{
    std::this_thread::sleep_for(platform::kRunEndPatience);
    const std::lock_guard lock(ending);
    if (exiting)
        return;
    // A settings folder on a disk that does not answer holds the write's
    // thread, not the end; so does a main thread held inside a write. The
    // call shares what it uses: it may outlive this wait.
    if (settingsMade)
        (void)platform::finishedWithin([hooks = currentHooks(), settings = platform::UserDefaults::sharedStandard()] {
            keepAndWriteWith(hooks.get(), *settings);
        }, platform::kSettingsFlushLimit);
    endLeavingWorkBehind(status);
}

// The thread that takes the signals that end the run, the only one that
// does not block them: it has the event loop ended on the main thread (by a
// byte on the pipe, read once the loop runs, however late) and watches that
// end. The first signal decides; those after it stay pending.
void takeEndingSignals()
{
    int signal = -1;
    while ((signal = ::sigwaitinfo(&endingSignals, nullptr)) < 0) {
        // Interrupted (a stop and continue): wait on.
    }
    signalTakenNow = signal;
    const char byte = 1;
    if (loopEnd[1] >= 0)
        (void)!::write(loopEnd[1], &byte, 1);
    watchTheEnd(128 + signal);
}

// Run by exit(), with its status.
void endExit(int status, void*)
{
    {
        const std::lock_guard lock(ending);
        // The application object is gone once main has returned, having kept
        // what the run leaves.
        if (!QCoreApplication::instance()) {
            exiting = true;
            return;
        }
    }
    // From inside the run: what follows may be held by a disk in turn.
    std::thread(watchTheEnd, status).detach();
    if (const std::shared_ptr<HookState> hooks = currentHooks(); hooks && hooks->calls.settle && platform::isMainThread())
        hooks->calls.settle();
    keepAndWrite();
    endLeavingWorkBehind(status);
}

// From now on the signal taken ends the event loop with status 128 + the
// signal, and where the main thread is still inside the loop a file
// system's patience later (waiting for long work), the hooks living then end
// the run there with that status. Main thread, once the application object
// exists.
void endLoopOnSignal()
{
    if (loopEnd[0] < 0)
        return;
    // A byte written before the loop runs ends it as soon as it does.
    auto* notifier = new QSocketNotifier(loopEnd[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [fd = loopEnd[0]] {
        // Read, so that the notifier stays quiet until the next signal.
        char bytes[16];
        while (::read(fd, bytes, sizeof bytes) > 0) {
        }
        endLoop(128 + signalTakenNow);
    });
}

// What the first EndHooks sets up for the run, whatever hooks live later:
// the signal's end of the loop, and the exit handler.
void takeTheEnds()
{
    endLoopOnSignal();
    // Made now, so that they are destroyed after the exit handler runs (in
    // the reverse order): the settings, and the worker pool, whose
    // destructor joins its threads, one that a disk holds included.
    platform::UserDefaults::standard();
    (void)platform::waitForBackgroundWork(std::chrono::milliseconds(0));
    {
        const std::lock_guard lock(ending);
        settingsMade = true;
    }
    ::on_exit(endExit, nullptr);
}

} // namespace

void endLoop(int status)
{
    QCoreApplication::exit(status);
    // Once the loop has ended nothing handles events any more, so this
    // fires only where the main thread is still inside it: in the wait for
    // long work that its disk holds.
    QTimer::singleShot(platform::kFileSystemPatience, QCoreApplication::instance(), [status] {
        if (const std::shared_ptr<HookState> living = currentHooks(); living && living->calls.endHeld)
            living->calls.endHeld(status);
    });
}

void neverEndAtTheFileSizeLimit()
{
    // Ignored rather than handled: the failing call then returns EFBIG to
    // whoever wrote (a save, the settings, the sound server's shared memory,
    // which falls back to private memory).
    ::signal(SIGXFSZ, SIG_IGN);
}

void takeEndingSignalsOnTheirOwnThread()
{
    // A blocked signal is kept pending even where it is ignored: one the
    // process started ignoring is left out, and so stays ignored.
    endingSignals = endingSignalsAtStart();
    ::pthread_sigmask(SIG_BLOCK, &endingSignals, &startingMask);
    // SIGTERM is taken whatever the process that started this one ignored,
    // as a handler would be; its children get the default.
    ::signal(SIGTERM, SIG_DFL);
    // A child made by fork() (another program started detached, as opening a
    // folder in the file manager does; a sound server started on demand)
    // would keep the signals blocked through exec.
    ::pthread_atfork(nullptr, nullptr, childStartsWithTheStartingMask);
    // Read by the loop without blocking; written by the taking thread. Where
    // it cannot be made, a signal still ends the run, by the watch.
    if (::pipe2(loopEnd, O_CLOEXEC | O_NONBLOCK) != 0) {
        platform::log(std::string("Zorv Audio Editor: a signal will end the editor only after a wait: ")
            + std::strerror(errno));
        loopEnd[0] = loopEnd[1] = -1;
    }
    // Now, before anything may touch a disk that does not answer (the
    // application object reads the person's Qt settings): the first thread
    // made, with the signals blocked as in every later one.
    std::thread(takeEndingSignals).detach();
}

int signalTaken()
{
    return signalTakenNow;
}

void endLeavingWorkBehind(int status)
{
    // A thread held in the kernel by a disk that does not answer (a stick
    // whose file system stopped, a network mount whose server went) cannot
    // be joined, stopped or waited for, and what ends a process normally
    // would wait for it: the worker pool joins its threads as it goes, an
    // exit handler waits for long work. _exit ends the process without
    // them; the kernel takes the held thread along (such a wait gives way
    // to the process's end). Nothing of the person's is lost: the threads
    // only read, and a save held there has not replaced anything yet, since
    // its file takes the original's place only by its final rename.
    std::fflush(nullptr);
    ::_exit(status);
}

void keepAndWrite()
{
    keepAndWriteWith(currentHooks().get(), platform::UserDefaults::standard());
}

EndHooks::EndHooks(Calls calls)
    : state_(std::make_shared<HookState>(std::move(calls)))
{
    static std::once_flag endsTaken;
    std::call_once(endsTaken, takeTheEnds);
    const std::lock_guard lock(hooksMutex);
    livingHooks = state_;
}

EndHooks::~EndHooks()
{
    {
        const std::lock_guard lock(hooksMutex);
        if (livingHooks == state_)
            livingHooks.reset();
    }
    const std::unique_lock lock(state_->keeping);
    state_->owned = false;
}

} // namespace zorv::UnplannedEnd
