#include "app/startup/UnplannedEnd.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/files/FileSystemDeadline.h"
#include "platform/system/Log.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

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

void endLoopOnTerminate(std::function<void(int status)> endHeld)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        platform::log(std::string("Zorv Audio Editor: SIGTERM will end the editor at once: ") + std::strerror(errno));
        return;
    }
    signalled = ends[1];
    auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [fd = ends[0], endHeld = std::move(endHeld)] {
        // Read, so that the notifier stays quiet until the next signal.
        char bytes[16];
        while (::read(fd, bytes, sizeof bytes) > 0) {
        }
        constexpr int status = 128 + SIGTERM;
        QCoreApplication::exit(status);
        // Once the loop has ended nothing handles events any more, so this
        // fires only where the main thread is still inside it: in the wait
        // for long work that its disk holds.
        QTimer::singleShot(platform::kFileSystemPatience, QCoreApplication::instance(), [endHeld] {
            if (endHeld)
                endHeld(status);
        });
    });
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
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

void keepSettingsAtExit()
{
    // Made now, so it is destroyed after this runs (in the reverse order).
    platform::UserDefaults::standard();
    // After a normal end there is nothing left to write, and this returns at once.
    std::atexit([] { platform::UserDefaults::standard().synchronize(); });
}

} // namespace zorv::UnplannedEnd
