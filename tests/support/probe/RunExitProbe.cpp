// A run that calls exit() from inside its event loop, as Qt does when the
// display goes away, for the test of what that end runs:
//
//   zorv_run_exit_probe marker
//
// It is the editor's run, started as main starts it (EditorRun::start),
// without its windows' contents, after an exit handler of its own that
// writes `marker` (one run by exit's usual course: as a library's handler or
// a static object's destructor is, the worker pool's joining a read a disk
// holds among them); then it calls exit(7) from the loop.
#include "app/shell/AppDelegate.h"
#include "app/shell/EditorRun.h"
#include "app/startup/UnplannedEnd.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <optional>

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
    zorv::UnplannedEnd::neverEndAtTheFileSizeLimit();
    if (argc < 2)
        return 2;
    marker = argv[1];
    std::atexit(writeTheMarker);
    QApplication app(argc, argv);
    const auto standIn = [] {
        zorv::AppDelegate::Options options;
        options.startAudioDevices = false;
        return options;
    };
    return zorv::EditorRun::start({}, std::nullopt, standIn, [](zorv::EditorRun& run) {
        QTimer::singleShot(0, [] { std::exit(7); });
        return run.exec({});
    });
}
