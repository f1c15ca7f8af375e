#include "platform/threads/LongWork.h"

#include "platform/threads/Dispatch.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace zorv::platform {

namespace {

// Main thread only.
struct LongWorkState {
    int depth = 0;
    std::function<void(bool)> indicator;
    // Whether the indicator was told the editor is busy and not yet that it
    // is done.
    bool indicated = false;
    std::function<void()> testHook;
    std::vector<std::function<void()>> deferred;
};

LongWorkState& longWorkState()
{
    static LongWorkState state;
    return state;
}

// What the person does, and the window system's requests to close or to
// quit: none of it is acted on while long work runs.
bool isHeldBack(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
    case QEvent::Quit:
    case QEvent::FileOpen:
        return true;
    default:
        return false;
    }
}

// Installed on the application while long work runs: it sees every event
// before any other filter installed earlier (the key router's included).
class HeldBackInput final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!isHeldBack(event->type()))
            return false;
        // An ignored close or drag keeps the window open, the drop refused.
        event->ignore();
        return true;
    }
};

// Undoes what the start of a wait did, however the wait ends.
struct WaitScope {
    QCoreApplication& app;
    HeldBackInput held;

    explicit WaitScope(QCoreApplication& application)
        : app(application)
    {
        app.installEventFilter(&held);
        LongWorkState& state = longWorkState();
        if (state.depth++ == 0 && state.indicator && !state.indicated) {
            state.indicated = true;
            state.indicator(true);
        }
    }
    ~WaitScope()
    {
        // The person's input that arrived meanwhile and that the window
        // system still holds is dropped too, so that a key pressed during
        // the work does not act on its result. The wake makes the X11
        // platform hand over what it held back even where no new event
        // arrived: its Glib event source runs only when woken.
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->wakeUp();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        app.removeEventFilter(&held);
        LongWorkState& state = longWorkState();
        if (--state.depth > 0)
            return;
        // Busy until the caller installed its result, unless more long work
        // has started by then.
        onMain([] {
            LongWorkState& now = longWorkState();
            if (now.depth > 0 || !now.indicated)
                return;
            now.indicated = false;
            if (now.indicator)
                now.indicator(false);
        });
        // Posted again, so they run after the caller installed its result.
        std::vector<std::function<void()>> deferred = std::move(state.deferred);
        state.deferred.clear();
        for (auto& fn : deferred)
            onMain(std::move(fn));
    }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;
};

// The long work running now, for the process's end: exit() called while it
// runs (Qt's own, when the display goes away) waits for it, so that a save
// is never cut short half-written. The caller's frame, which the work
// refers to, stays while exit() runs its handlers.
struct RunningWork {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;

    static RunningWork& shared()
    {
        static RunningWork running;
        // Registered after the object is made, so it runs before it goes.
        static const bool waitsAtExit = std::atexit([] { shared().waitForNone(); }) == 0;
        (void)waitsAtExit;
        return running;
    }
    void started()
    {
        const std::lock_guard lock(mutex);
        ++count;
    }
    void finished()
    {
        const std::lock_guard lock(mutex);
        --count;
        ended.notify_all();
    }
    void waitForNone()
    {
        std::unique_lock lock(mutex);
        ended.wait(lock, [this] { return count == 0; });
    }
};

} // namespace

void runLongWork(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !isMainThread()) {
        work();
        return;
    }
    const std::function<void()> hook = longWorkState().testHook;
    std::exception_ptr failure;
    std::binary_semaphore finished{0};
    RunningWork& running = RunningWork::shared();
    {
        WaitScope scope(*app);
        running.started();
        std::jthread worker([&] {
            try {
                if (hook)
                    hook();
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            running.finished();
            finished.release();
        });
        // Input held back stays queued, so waiting for more events would
        // return at once and this thread would spin beside the work. It
        // sleeps a few milliseconds between rounds instead, cut short when
        // the work ends: pings, painting and timers are still served.
        do
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        while (!finished.try_acquire_for(std::chrono::milliseconds(5)));
    }
    if (failure)
        std::rethrow_exception(failure);
}

bool longWorkRunning()
{
    return isMainThread() && longWorkState().depth > 0;
}

void setLongWorkIndicator(std::function<void(bool busy)> indicator)
{
    longWorkState().indicator = std::move(indicator);
}

void setLongWorkTestHook(std::function<void()> hook)
{
    longWorkState().testHook = std::move(hook);
}

void runUnlessLongWork(std::function<void()> fn)
{
    if (longWorkState().depth > 0)
        longWorkState().deferred.push_back(std::move(fn));
    else
        fn();
}

} // namespace zorv::platform
