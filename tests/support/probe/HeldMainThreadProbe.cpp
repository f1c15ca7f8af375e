// A run whose main thread is held outside its event loop, as a call of Qt's
// waiting on a disk that does not answer holds it, for the test of how
// SIGTERM ends such a run:
//
//   zorv_held_main_thread_probe [path]
//
// It sets up its end as the editor does, changes a setting (kept pending
// where another program holds the settings lock), prints "held" and never
// goes back to its event loop: it waits in user space, or, given a path,
// first in a stat of it, which a disk that does not answer holds in the
// kernel.
#include "app/startup/UnplannedEnd.h"
#include "platform/defaults/UserDefaults.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    zorv::UnplannedEnd::takeTerminateOnItsOwnThread();
    QCoreApplication app(argc, argv);
    zorv::UnplannedEnd::endLoopOnTerminate({});
    zorv::UnplannedEnd::endAtExitAsHeld({});
    zorv::platform::UserDefaults::standard().set("heldMainThreadProbe", std::string("changed"));
    std::puts("held");
    std::fflush(stdout);
    if (argc > 1) {
        struct stat info {};
        (void)::stat(argv[1], &info);
    }
    for (;;)
        ::pause();
}
