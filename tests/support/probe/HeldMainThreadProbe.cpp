// A run whose main thread is held outside its event loop, as a call of Qt's
// waiting on a disk that does not answer holds it, or inside it in long
// work, for the tests of how a signal or an exit() ends such a run:
//
//   zorv_held_main_thread_probe [path]
//   zorv_held_main_thread_probe --serving|--working|--waiting file
//
// Without an option it sets up its end as the editor does, changes a
// setting (kept pending where another program holds the settings lock),
// prints "held" and never goes back to its event loop: it waits in user
// space, or, given a path, first in a stat of it, which a disk that does
// not answer holds in the kernel. With an option it is the editor's run
// itself on `file` (EditorRun, as main makes it), the session's editor
// taking later starts, and holds its main thread as the option says:
//   --serving  once a later start's file is being read beside two documents
//              open, prints "held" and waits in a stat of the file being read;
//   --working  once `file` is open, runs long work that never ends, which
//              prints "working";
//   --waiting  once `file` is open, prints "held" and reads a line of its
//              standard input, outside its event loop; then calls exit(7).
#include "app/shell/AppDelegate.h"
#include "app/shell/EditorRun.h"
#include "app/startup/ApplicationIdentity.h"
#include "app/startup/Launch.h"
#include "app/startup/UnplannedEnd.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/threads/LongWork.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void holdTheMainThread(const char* path)
{
    std::puts("held");
    std::fflush(stdout);
    if (path) {
        struct stat info {};
        (void)::stat(path, &info);
    }
    for (;;)
        ::pause();
}

int heldOutsideTheLoop(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    zorv::UnplannedEnd::endLoopOnSignal({});
    zorv::UnplannedEnd::endAtExitAsHeld({});
    zorv::platform::UserDefaults::standard().set("heldMainThreadProbe", std::string("changed"));
    holdTheMainThread(argc > 1 ? argv[1] : nullptr);
}

// Whether the run is where `how` holds its main thread.
bool readyToHold(const std::string& how, zorv::AppDelegate& delegate)
{
    const std::size_t reading = delegate.filesBeingOpened().size();
    const std::size_t open = delegate.documents().documents().size();
    return how == "--serving" ? reading == 1 && open == 2 : reading == 0 && open == 1;
}

void holdAsTold(const std::string& how, zorv::AppDelegate& delegate)
{
    if (how == "--serving")
        holdTheMainThread(delegate.filesBeingOpened().front().c_str());
    if (how == "--working") {
        zorv::platform::runLongWork([] {
            std::puts("working");
            std::fflush(stdout);
            for (;;)
                ::pause();
        });
        return;
    }
    std::puts("held");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    std::exit(7);
}

// The editor's run as main makes it, without its windows' contents.
int serving(int argc, char** argv)
{
    QApplication app(argc, argv);
    zorv::ApplicationIdentity::apply();
    const std::vector<std::filesystem::path> files{argv[2]};
    zorv::Launch::Role role = zorv::Launch::takeRole(files, std::nullopt);
    if (role.endWith)
        return *role.endWith;
    zorv::AppDelegate::Options options;
    options.startAudioDevices = false;
    zorv::EditorRun run(role, std::move(options));
    QTimer ready;
    ready.callOnTimeout([&ready, &delegate = run.delegate(), how = std::string(argv[1])] {
        if (!readyToHold(how, delegate))
            return;
        ready.stop();
        holdAsTold(how, delegate);
    });
    ready.start(20);
    return run.exec(files);
}

} // namespace

int main(int argc, char** argv)
{
    zorv::UnplannedEnd::takeEndingSignalsOnTheirOwnThread();
    if (argc > 2 && std::strncmp(argv[1], "--", 2) == 0)
        return serving(argc, argv);
    return heldOutsideTheLoop(argc, argv);
}
