#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QTimer>

#include <functional>

namespace zorv::test {

// How long a wait for something that must happen spins before it gives up: a
// stop for code that never gets there, not a measurement. A busy machine under
// the sanitizers runs the event loop many times slower than an idle one, so
// the limit is far above any time the awaited work may take there.
inline constexpr int mustHappenWithinMs = 30000;

// Spins the Qt event loop until done() holds or the timeout passes; returns
// whether done() was seen to hold. What another thread changes may hold for
// a moment only, so done() is not asked again once it did.
inline bool runMainLoopUntil(const std::function<bool()>& done, int timeoutMs = mustHappenWithinMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Lets everything already posted happen, without waiting on the clock: each
// round posts a marker behind what is queued and spins until it has run, so
// events posted and window-system reports made while handling those get a
// round of their own. Timers still to fire are not waited for.
inline void settleEvents(int rounds = 3)
{
    for (int i = 0; i < rounds; ++i) {
        bool reached = false;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
        while (!reached)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Spins the Qt event loop until a precise timer of `intervalMs`, started now,
// has fired `ticks` times; false when the timeout passed first. Timers fire
// in the order they fall due, so a repeating precise timer of the same or a
// shorter interval that was started earlier and still runs fires before each
// of these ticks: a check that such a timer did nothing is meaningful
// afterwards, however slowly the machine runs.
inline bool runMainLoopForTicks(int intervalMs, int ticks, int timeoutMs = mustHappenWithinMs)
{
    QTimer witness;
    witness.setTimerType(Qt::PreciseTimer);
    int fired = 0;
    QObject::connect(&witness, &QTimer::timeout, [&fired] { ++fired; });
    witness.start(intervalMs);
    return runMainLoopUntil([&fired, ticks] { return fired >= ticks; }, timeoutMs);
}

} // namespace zorv::test
