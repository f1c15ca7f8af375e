#include "app/startup/UnplannedEnd.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/system/Log.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace zorv::UnplannedEnd {

namespace {

// The signal handler's end of a pipe whose other end the event loop watches:
// a handler may do little more than write(2).
int signalled = -1;

void onTerminate(int)
{
    const int saved = errno;
    const char byte = 1;
    (void)!::write(signalled, &byte, 1);
    errno = saved;
}

} // namespace

void neverEndAtTheFileSizeLimit()
{
    // Ignored rather than handled: the failing call then returns EFBIG to
    // whoever wrote (a save, the settings, the sound server's shared memory,
    // which falls back to private memory).
    ::signal(SIGXFSZ, SIG_IGN);
}

void endLoopOnTerminate()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        platform::log(std::string("Zorv Audio Editor: SIGTERM will end the editor at once: ") + std::strerror(errno));
        return;
    }
    signalled = ends[1];
    auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] { QCoreApplication::exit(128 + SIGTERM); });
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

void keepSettingsAtExit()
{
    // Made now, so it is destroyed after this runs (in the reverse order).
    platform::UserDefaults::standard();
    // After a normal end there is nothing left to write, and this returns at once.
    std::atexit([] { platform::UserDefaults::standard().synchronize(); });
}

} // namespace zorv::UnplannedEnd
