#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

namespace zorv::test {

// Spins the Qt event loop until done() holds or the timeout passes; returns done().
inline bool runMainLoopUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace zorv::test
