#pragma once

// A timer of the main thread that notes whether it ticked while a thread of
// the process other than those waiting when it started waited for a FUSE
// file system's answer (FuseWait.h): the windows went on while a call of
// the code under test was held on the stick. By the tick's order, not by
// how many ticks came. A tick counts only while `counts` says so (the stick
// not answered yet, no alert shown yet).

#include "support/FuseWait.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace zorv::test {

class TickWhileHeld {
public:
    explicit TickWhileHeld(std::function<bool()> counts = [] { return true; })
        : heldBefore_(FuseWait::threadsHeld())
    {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this, counts = std::move(counts)] {
            ticked_ = ticked_ || (counts() && FuseWait::threadsHeld() > heldBefore_);
        });
        timer_.start(5);
    }
    TickWhileHeld(const TickWhileHeld&) = delete;
    TickWhileHeld& operator=(const TickWhileHeld&) = delete;

    bool ticked() const { return ticked_; }

private:
    int heldBefore_;
    QTimer timer_;
    bool ticked_ = false;
};

} // namespace zorv::test
