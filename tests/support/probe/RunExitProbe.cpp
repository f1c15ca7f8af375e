// A run that calls exit() from inside its event loop, as Qt does when the
// display goes away, for the test of what that end runs:
//
//   zorv_run_exit_probe marker
//
// It sets up its end as the editor does, after an exit handler of its own
// that writes `marker` (one run by exit's usual course: as a library's
// handler or a static object's destructor is, the worker pool's joining a
// read a disk holds among them), then calls exit(7) from the loop.
#include "app/startup/UnplannedEnd.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

const char* marker = nullptr;

void writeTheMarker()
{
    if (std::FILE* file = std::fopen(marker, "w"))
        std::fclose(file);
}

} // namespace

int main(int argc, char** argv)
{
    zorv::UnplannedEnd::takeEndingSignalsOnTheirOwnThread();
    if (argc < 2)
        return 2;
    marker = argv[1];
    std::atexit(writeTheMarker);
    QCoreApplication app(argc, argv);
    zorv::UnplannedEnd::endLoopOnSignal({});
    zorv::UnplannedEnd::endAtExitAsHeld({});
    QTimer::singleShot(0, [] { std::exit(7); });
    return app.exec();
}
