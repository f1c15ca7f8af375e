#include "platform/threads/LongWork.h"

#include "platform/threads/Dispatch.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <algorithm>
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

// Installed on the application while long work runs: it sees every event
// before any other filter installed earlier (the key router's included).
class HeldBackInput final : public QObject {
public:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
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
        if (state.depth++ == 0 && state.indicator && !state.indicated) {
            state.indicated = true;
            state.indicator(true);
        }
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
        // Each key press then runs on the result, as it would have had it
        // come after the work. Posted events queue behind those posted
        // before, so a press that starts long work of its own keeps the
        // rest (which reach that work's filter) in their order.
        std::vector<KeptEvent> kept = std::move(state.kept);
        state.kept.clear();
        for (KeptEvent& event : kept) {
            if (!event.receiver)
                continue;
            if (event.event->type() == QEvent::Close) {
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
    if (longWorkState().depth > 0)
        longWorkState().deferred.push_back(std::move(fn));
    else
        fn();
}

} // namespace zorv::platform
