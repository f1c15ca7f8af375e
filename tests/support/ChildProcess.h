#pragma once

#include "support/MainLoop.h"

#include <QProcess>

namespace zorv::test {

// A process the test started: asked to end (SIGTERM) and waited for when the
// test is done with it, killed where it does not end, so that an X client
// leaves the display cleanly and nothing outlives the test.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(mustHappenWithinMs)) {
            process_.kill();
            process_.waitForFinished(mustHappenWithinMs);
        }
    }

    QProcess& operator*() { return process_; }
    QProcess* operator->() { return &process_; }

private:
    QProcess process_;
};

} // namespace zorv::test
