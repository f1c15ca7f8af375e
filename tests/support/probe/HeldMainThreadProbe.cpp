// A run whose main thread is held outside its event loop, as a call of Qt's
// waiting on a disk that does not answer holds it, for the tests of how
// SIGTERM ends such a run:
//
//   zorv_held_main_thread_probe [path]
//   zorv_held_main_thread_probe --serving file
//
// It sets up its end as the editor does. Without --serving it changes a
// setting (kept pending where another program holds the settings lock),
// prints "held" and never goes back to its event loop: it waits in user
// space, or, given a path, first in a stat of it, which a disk that does
// not answer holds in the kernel. With --serving it is the editor's start
// itself on `file`, the session's editor taking later starts, until a
// later start's file is being read beside two documents open: then it
// prints "held" and waits in a stat of the file being read.
#include "app/shell/AppDelegate.h"
#include "app/shell/RunEnd.h"
#include "app/startup/ApplicationIdentity.h"
#include "app/startup/InstanceChannel.h"
#include "app/startup/Launch.h"
#include "app/startup/UnplannedEnd.h"
#include "platform/defaults/UserDefaults.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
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
    zorv::UnplannedEnd::endLoopOnTerminate({});
    zorv::UnplannedEnd::endAtExitAsHeld({});
    zorv::platform::UserDefaults::standard().set("heldMainThreadProbe", std::string("changed"));
    holdTheMainThread(argc > 1 ? argv[1] : nullptr);
}

// As main sets the editor's run up, without its windows' contents.
int serving(int argc, char** argv)
{
    QApplication app(argc, argv);
    zorv::ApplicationIdentity::apply();
    std::function<void(int)> endHeld;
    zorv::UnplannedEnd::endLoopOnTerminate([&endHeld](int status) {
        if (endHeld)
            endHeld(status);
    });
    const std::vector<std::filesystem::path> files{argv[2]};
    zorv::Launch::Role role = zorv::Launch::takeRole(files, std::nullopt);
    if (role.endWith)
        return *role.endWith;
    zorv::AppDelegate::Options options;
    options.startAudioDevices = false;
    zorv::AppDelegate delegate(std::move(options));
    if (role.channel)
        role.channel->onRequest = [&delegate](const std::vector<std::filesystem::path>& later) {
            delegate.openLaterStart(later);
        };
    zorv::RunEnd runEnd(role, delegate);
    endHeld = [&runEnd](int status) { runEnd.endHeld(status); };
    delegate.finishLaunching(files);
    QTimer hold;
    hold.callOnTimeout([&delegate] {
        const std::vector<std::filesystem::path> reading = delegate.filesBeingOpened();
        if (reading.size() == 1 && delegate.documents().documents().size() == 2)
            holdTheMainThread(reading.front().c_str());
    });
    hold.start(20);
    const int status = app.exec();
    runEnd.afterTheLoop(status);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    zorv::UnplannedEnd::takeTerminateOnItsOwnThread();
    if (argc > 2 && std::strcmp(argv[1], "--serving") == 0)
        return serving(argc, argv);
    return heldOutsideTheLoop(argc, argv);
}
