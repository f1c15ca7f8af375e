#include "platform/threads/LongWork.h"

#include "platform/threads/Dispatch.h"
#include "platform/threads/Patience.h"
#include "platform/threads/ThreadWait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace zorv::platform {

namespace {

struct KeptEvent {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
};

// Main thread only.
struct LongWorkState {
    int depth = 0;
    // The waits that hold back every window's input: those of the depth
    // whose disk does not hold them.
    int holding = 0;
    // Of each wait its disk holds, whether an event's receiver is its own
    // window's: its input is still held back.
    std::vector<const std::function<bool(const QObject&)>*> heldBackFor;
    std::function<void(bool)> indicator;
    // Whether the indicator was told the editor is busy and not yet that it
    // is done.
    bool indicated = false;
    std::function<void()> testHook;
    std::function<bool(QObject&)> closeRule;
    std::vector<std::function<void()>> deferred;
    // The events kept meanwhile, in the order they came, each with its receiver.
    std::vector<KeptEvent> kept;
};

LongWorkState& longWorkState()
{
    static LongWorkState state;
    return state;
}

// What becomes of an event that arrives while long work runs.
enum class Meanwhile {
    actedOn,
    // Kept, and handed on once the caller has installed the work's result.
    kept,
    // Taken as overridden, so that Qt makes the key press of it, which is kept.
    overridden,
    dropped,
};

Meanwhile meanwhile(const QObject& receiver, QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::Quit:
        return Meanwhile::kept;
    case QEvent::Close:
        // The window system's request (and a window's own close()) comes to
        // the window; a close event sent to a widget alone closes nothing.
        return receiver.isWindowType() ? Meanwhile::kept : Meanwhile::dropped;
    case QEvent::ShortcutOverride:
        return Meanwhile::overridden;
    case QEvent::Shortcut:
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
    case QEvent::FileOpen:
        return Meanwhile::dropped;
    default:
        return Meanwhile::actedOn;
    }
}

// Whether a close of the window is kept already: one close a window.
bool closeKept(const QObject& window)
{
    const std::vector<KeptEvent>& kept = longWorkState().kept;
    return std::any_of(kept.begin(), kept.end(), [&](const KeptEvent& event) {
        return event.receiver.data() == &window && event.event->type() == QEvent::Close;
    });
}

// Hands a kept close on as the window system's own request is handed on:
// not to a window a modal dialog blocks (the question of an earlier close,
// say), which the application's rule tells.
void handOnClose(const QPointer<QObject>& window, const std::shared_ptr<QEvent>& close)
{
    const std::function<bool(QObject&)>& rule = longWorkState().closeRule;
    if (!window || (rule && !rule(*window)))
        return;
    QCoreApplication::sendEvent(window, close.get());
}

// Whether an event to receiver is one for the window of a wait its disk
// holds.
bool heldBackForAWindow(const QObject& receiver)
{
    const auto& windows = longWorkState().heldBackFor;
    return std::any_of(windows.begin(), windows.end(), [&](const auto* isOwn) { return (*isOwn)(receiver); });
}

// Hands on, after what was posted before, what was kept meanwhile: each
// press then runs on the result, as it would have had it come after the
// work, but what a wait its disk holds keeps for its own window.
void handOnKept(QCoreApplication& app)
{
    LongWorkState& state = longWorkState();
    // Posted again, so they run after the caller installed its result.
    std::vector<std::function<void()>> deferred = std::move(state.deferred);
    state.deferred.clear();
    for (auto& fn : deferred)
        onMain(std::move(fn));
    // Posted events queue behind those posted before, so a press that starts
    // long work of its own keeps the rest (which reach that work's filter)
    // in their order.
    std::vector<KeptEvent> kept = std::move(state.kept);
    state.kept.clear();
    for (KeptEvent& event : kept) {
        if (!event.receiver)
            continue;
        if (heldBackForAWindow(*event.receiver)) {
            state.kept.push_back(std::move(event));
        } else if (event.event->type() == QEvent::Close) {
            // Asked about as it comes, after the events before it.
            QMetaObject::invokeMethod(
                &app,
                [window = event.receiver, close = std::shared_ptr<QEvent>(std::move(event.event))] {
                    handOnClose(window, close);
                },
                Qt::QueuedConnection);
        } else {
            QCoreApplication::postEvent(event.receiver, event.event.release());
        }
    }
}

// Installed on the application while long work runs: it sees every event
// before any other filter installed earlier (the key router's included).
// Once the work's disk holds it, only its own window's input is held back.
class HeldBackInput final : public QObject {
public:
    const std::function<bool(const QObject&)>* onlyFor = nullptr;

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (onlyFor && !(*onlyFor)(*receiver))
            return false;
        switch (meanwhile(*receiver, event->type())) {
        case Meanwhile::actedOn:
            return false;
        case Meanwhile::kept:
            // A second close of a window is the first one's: dropped.
            if (event->type() == QEvent::Close && closeKept(*receiver))
                break;
            longWorkState().kept.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
            // A key accepted is offered to no parent widget, which would keep
            // it again.
            if (event->type() != QEvent::Close && event->type() != QEvent::Quit) {
                event->accept();
                return true;
            }
            break;
        case Meanwhile::overridden:
            event->accept();
            return true;
        case Meanwhile::dropped:
            break;
        }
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
        ++state.depth;
        if (state.holding++ == 0 && state.indicator && !state.indicated) {
            state.indicated = true;
            state.indicator(true);
        }
    }

    // The work's disk holds it: from now on only input for its own window
    // is held back, and what waited for the work goes on.
    void letGo(const std::function<bool(const QObject&)>& isOwn)
    {
        if (held.onlyFor)
            return;
        held.onlyFor = &isOwn;
        LongWorkState& state = longWorkState();
        state.heldBackFor.push_back(&isOwn);
        if (--state.holding > 0)
            return;
        if (state.indicated) {
            state.indicated = false;
            if (state.indicator)
                state.indicator(false);
        }
        handOnKept(app);
    }
    ~WaitScope()
    {
        // What the window system sent since the last round goes through the
        // filter too. The wake makes the X11 platform read it even where no
        // new event arrived: its Glib event source runs only when woken.
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->wakeUp();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        app.removeEventFilter(&held);
        LongWorkState& state = longWorkState();
        --state.depth;
        if (held.onlyFor)
            std::erase(state.heldBackFor, held.onlyFor);
        else
            --state.holding;
        // Another wait that holds every window's input hands on what was kept.
        if (state.holding > 0)
            return;
        // Busy until the caller installed its result, unless more long work
        // has started by then.
        onMain([] {
            LongWorkState& now = longWorkState();
            if (now.holding > 0 || !now.indicated)
                return;
            now.indicated = false;
            if (now.indicator)
                now.indicator(false);
        });
        handOnKept(app);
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

// Watches the thread of long work on a disk for the work's wait, and tells
// it (DiskWork::told), letting the other windows go on from the first time.
class DiskWatch final {
public:
    DiskWatch(const DiskWork& disk, WaitScope& scope)
        : disk_(disk), scope_(scope)
    {
        if (disk.heldAtStart)
            tell(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        // A timer, so that the looks go on while another window's dialog or
        // long work runs a loop of its own above this wait.
        timer_.start(20);
    }
    ~DiskWatch() { tell(false); }
    DiskWatch(const DiskWatch&) = delete;
    DiskWatch& operator=(const DiskWatch&) = delete;

    // Set on the work's thread as it starts.
    std::atomic<pid_t> thread = 0;
    std::atomic<bool> finished = false;

private:
    void look()
    {
        if (finished) {
            tell(false);
            return;
        }
        if (!wait_ && thread)
            wait_.emplace(thread);
        if (!wait_)
            return;
        const auto asleep = wait_->asleepFor();
        if (asleep && *asleep >= kFileSystemPatience) {
            seenHeld_ = true;
            tell(true);
        } else if (seenHeld_ && (!asleep || *asleep < kFileSystemPatience)) {
            // Woken since: the disk answered.
            seenHeld_ = false;
            tell(false);
        }
    }
    void tell(bool waiting)
    {
        if (waiting == told_)
            return;
        told_ = waiting;
        if (waiting)
            scope_.letGo(disk_.isOwn);
        if (disk_.told)
            disk_.told(waiting);
    }

    const DiskWork& disk_;
    WaitScope& scope_;
    QTimer timer_;
    std::optional<ThreadWait> wait_;
    bool told_ = false;
    bool seenHeld_ = false;
};

} // namespace

void runLongWork(const std::function<void()>& work, const DiskWork* disk)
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
        std::optional<DiskWatch> watch;
        if (disk)
            watch.emplace(*disk, scope);
        running.started();
        std::jthread worker([&] {
            if (watch)
                watch->thread = ::gettid();
            try {
                if (hook)
                    hook();
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            if (watch)
                watch->finished = true;
            running.finished();
            finished.release();
        });
        // Every event is read as it comes, the person's input too, which the
        // filter keeps or drops: so each key event is made for the window
        // the server sent it to, and what is known of the keys down follows
        // the server's order, a focus change meanwhile after the keys before
        // it. (Left queued, the input would be read after every focus change
        // of the wait and go to the window that has the focus at its end.)
        // The thread sleeps a few milliseconds between rounds, cut short
        // when the work ends: pings, painting and timers are still served.
        do
            QCoreApplication::processEvents(QEventLoop::AllEvents);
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

void setKeptCloseRule(std::function<bool(QObject& window)> mayClose)
{
    longWorkState().closeRule = std::move(mayClose);
}

void setLongWorkTestHook(std::function<void()> hook)
{
    longWorkState().testHook = std::move(hook);
}

void runUnlessLongWork(std::function<void()> fn)
{
    if (longWorkState().holding > 0)
        longWorkState().deferred.push_back(std::move(fn));
    else
        fn();
}

} // namespace zorv::platform
