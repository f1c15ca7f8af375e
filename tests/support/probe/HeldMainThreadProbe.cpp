// A run whose main thread is held outside its event loop, as a call of Qt's
// waiting on a disk that does not answer holds it, for the test of how
// SIGTERM ends such a run:
//
//   zorv_held_main_thread_probe
//
// It sets up its end as the editor does, changes a setting (kept pending
// where another program holds the settings lock), prints "held" and never
// goes back to its event loop.
#include "app/startup/UnplannedEnd.h"
#include "platform/defaults/UserDefaults.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    zorv::UnplannedEnd::endLoopOnTerminate({});
    zorv::UnplannedEnd::keepSettingsAtExit();
    zorv::platform::UserDefaults::standard().set("heldMainThreadProbe", std::string("changed"));
    std::puts("held");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
