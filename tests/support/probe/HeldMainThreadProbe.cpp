// A run whose main thread is held outside its event loop, as a call of Qt's
// waiting on a disk that does not answer holds it, or inside it in long
// work, for the tests of how a signal or an exit() ends such a run:
//
//   zorv_held_main_thread_probe [path]
//   zorv_held_main_thread_probe --serving|--working|--waiting file
//   zorv_held_main_thread_probe --listing folder file
//
// Each is the editor's run, started as main starts it (EditorRun::start),
// the session's editor taking later starts, without its windows' contents.
// Without an option it changes a setting (kept pending where another
// program holds the settings lock), prints "held" and never goes back to
// its event loop: it waits in user space, or, given a path, first in a stat
// of it, which a disk that does not answer holds in the kernel. With an
// option it runs on `file` and holds its main thread as the option says:
//   --serving  once a later start's file is being read beside two documents
//              open, prints "held" and waits in a stat of the file being read;
//   --working  once `file` is open, runs long work that never ends, which
//              prints "working";
//   --waiting  once `file` is open, prints "held" and reads a line of its
//              standard input, outside its event loop; then calls exit(7);
//   --listing  once `file` is open, shows a file panel in `folder` and lets
//              it go, its listing perhaps held; prints "listing" and reads a
//              line of its standard input, then quits as Quit does, after an
//              exit handler of its own that prints "exit handler ran" (as a
//              library's handler or a static object's destructor runs).
#include "app/saving/PanelIcons.h"
#include "app/saving/PanelModelRelease.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/EditorRun.h"
#include "app/startup/UnplannedEnd.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/threads/LongWork.h"

#include <QApplication>
#include <QFileDialog>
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

// The delegate's options of a stand-in run: no windows' contents, no sound.
zorv::AppDelegate::Options standIn()
{
    zorv::AppDelegate::Options options;
    options.startAudioDevices = false;
    return options;
}

int heldOutsideTheLoop(int argc, char** argv)
{
    QApplication app(argc, argv);
    const char* path = argc > 1 ? argv[1] : nullptr;
    return zorv::EditorRun::start({}, std::nullopt, standIn, [path](zorv::EditorRun&) -> int {
        zorv::platform::UserDefaults::standard().set("heldMainThreadProbe", std::string("changed"));
        holdTheMainThread(path);
    });
}

// Whether the run is where `how` holds its main thread.
bool readyToHold(const std::string& how, zorv::AppDelegate& delegate)
{
    const std::size_t reading = delegate.filesBeingOpened().size();
    const std::size_t open = delegate.documents().documents().size();
    return how == "--serving" ? reading == 1 && open == 2 : reading == 0 && open == 1;
}

void holdAsTold(const std::string& how, const std::string& folder, zorv::AppDelegate& delegate)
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
    if (how == "--listing") {
        {
            QFileDialog panel(nullptr, QStringLiteral("Open"), QString::fromStdString(folder));
            const zorv::PanelModelRelease modelRelease(panel);
            zorv::PanelIcons::install(panel);
        }
        std::atexit([] {
            std::puts("exit handler ran");
            std::fflush(stdout);
        });
    }
    std::puts(how == "--listing" ? "listing" : "held");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    if (how == "--listing") {
        delegate.quit();
        return;
    }
    std::exit(7);
}

// The editor's run on the file given last, its main thread held as the
// option given first says.
int serving(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::vector<std::filesystem::path> files{argv[argc - 1]};
    const std::string how = argv[1];
    const std::string folder = how == "--listing" && argc > 3 ? argv[2] : "";
    return zorv::EditorRun::start(files, std::nullopt, standIn, [&](zorv::EditorRun& run) {
        QTimer ready;
        ready.callOnTimeout([&ready, &delegate = run.delegate(), &how, &folder] {
            if (!readyToHold(how, delegate))
                return;
            ready.stop();
            holdAsTold(how, folder, delegate);
        });
        ready.start(20);
        return run.exec(files);
    });
}

} // namespace

int main(int argc, char** argv)
{
    zorv::UnplannedEnd::takeEndingSignalsOnTheirOwnThread();
    zorv::UnplannedEnd::neverEndAtTheFileSizeLimit();
    if (argc > 2 && std::strncmp(argv[1], "--", 2) == 0)
        return serving(argc, argv);
    return heldOutsideTheLoop(argc, argv);
}
