#include "app/saving/PanelModelRelease.h"
#include "app/shell/EditorViewFactory.h"
#include "app/shell/PanelViewFactory.h"
#include "app/shell/PreferencesWindowAdapter.h"
#include "app/shell/AppDelegate.h"
#include "app/startup/ApplicationIdentity.h"
#include "app/startup/CommandLine.h"
#include "app/startup/InstanceChannel.h"
#include "app/startup/Launch.h"
#include "app/startup/UnplannedEnd.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/files/FileSystemDeadline.h"
#include "platform/observation/NotificationCenter.h"
#include "platform/system/Log.h"
#include "platform/threads/Dispatch.h"
#include "settings/ThemeStore.h"

#include <QApplication>

#include <clocale>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

// What is left to do once the event loop has ended (docs/ARCHITECTURE.md,
// "Ending a run"): later starts are no longer taken, and their requests not
// yet opened and the files still being read go into Open Recent; then the
// settings are written, or journaled. Background work (a file being read, a
// loop search) is waited for first, since it must not post its result to an
// application that is going away, but only for a file system's patience:
// false when some is still running then (a read held by a disk that does
// not answer), and the process must then end without it.
bool keepWhatTheRunLeaves(zorv::Launch::Role& role, zorv::AppDelegate& delegate)
{
    if (role.channel) {
        // Stopped already when the delegate ended the run; after SIGTERM it
        // stops here, and its requests go into Open Recent.
        role.channel->onRequest = [&delegate](const std::vector<std::filesystem::path>& later) {
            delegate.keepInRecent(later);
        };
        role.channel->stopServing();
        role.channel->onRequest = nullptr;
    }
    const bool settled = zorv::platform::waitForBackgroundWork(zorv::platform::kFileSystemPatience);
    delegate.keepUnopenedInRecent();
    zorv::platform::UserDefaults::standard().synchronize();
    return settled;
}

} // namespace

int main(int argc, char** argv)
{
    // Before any thread is made (Qt's, the worker pool's, the sound
    // server's), so that none of them takes SIGTERM (docs/ARCHITECTURE.md,
    // "Ending a run").
    zorv::UnplannedEnd::takeTerminateOnItsOwnThread();
    // A write past a file-size limit fails instead of ending the run
    // (docs/ARCHITECTURE.md, "File safety").
    zorv::UnplannedEnd::neverEndAtTheFileSizeLimit();
    QApplication::setApplicationName(QStringLiteral("Zorv Audio Editor"));
    QApplication::setApplicationVersion(QStringLiteral(ZORV_VERSION));
    const zorv::CommandLine commandLine = zorv::CommandLine::read(zorv::Launch::argumentsOf(argc, argv));
    if (const std::optional<int> status = zorv::Launch::answerBeforeQt(commandLine))
        return *status;
    // Qt takes its options out of all it is given, "--" and the names after it
    // included, so it is given the program's name and its own options only; it
    // keeps them for the whole run.
    std::vector<char*> forQt(argv, argv + (argc > 0 ? 1 : 0));
    forQt.insert(forQt.end(), commandLine.qtOptions.begin(), commandLine.qtOptions.end());
    int qtCount = int(forQt.size());
    forQt.push_back(nullptr);
    QApplication app(qtCount, forQt.data());
    zorv::ApplicationIdentity::apply();
    // Number texts are locale-free; Qt sets the C locale from the environment.
    std::setlocale(LC_NUMERIC, "C");
    // Closing the last window brings back the drop window; the application
    // ends through Quit or by closing the drop window.
    QApplication::setQuitOnLastWindowClosed(false);
    // SIGTERM ends the event loop, asking nothing (docs/ARCHITECTURE.md,
    // "Ending a run"); where long work held by a disk keeps the loop from
    // ending, the run ends there, as set once the delegate exists.
    std::function<void(int)> endHeld;
    zorv::UnplannedEnd::endLoopOnTerminate([&endHeld](int status) {
        if (endHeld)
            endHeld(status);
    });

    // An option of Qt's that this platform leaves in argv (an X11 one elsewhere).
    if (qtCount > 1) {
        zorv::platform::log(zorv::CommandLine::unknownOptionMessage(forQt[1]));
        return 2;
    }
    // A later start hands its files over and ends before it makes anything
    // of its own (docs/ARCHITECTURE.md, "One editor per session").
    zorv::Launch::Role role = zorv::Launch::takeRole(commandLine.files, commandLine.display);
    if (role.endWith)
        return *role.endWith;

    zorv::ThemeStore& themes = zorv::ThemeStore::createShared();
    zorv::AppDelegate::Options options;
    zorv::platform::NotificationCenter& notifications = zorv::platform::NotificationCenter::shared();
    options.editorFactory = zorv::editorViewFactory(themes, notifications);
    options.loopPanelFactory = zorv::loopPanelViewFactory(themes, notifications);
    options.eqPanelFactory = zorv::eqPanelViewFactory(themes, notifications);
    options.preferencesFactory = zorv::preferencesWindowFactory();
    if (role.channel) {
        options.stopTakingRequests = [&role] { role.channel->stopServing(); };
        options.resumeTakingRequests = [&role] { (void)role.channel->resumeServing(); };
    }
    // The delegate lives for the whole run.
    zorv::AppDelegate delegate(std::move(options));
    if (role.channel)
        role.channel->onRequest = [&delegate](const std::vector<std::filesystem::path>& later) {
            delegate.openLaterStart(later);
        };

    bool ending = false;
    endHeld = [&](int status) {
        if (std::exchange(ending, true))
            return; // main is ending the run already
        (void)keepWhatTheRunLeaves(role, delegate);
        zorv::UnplannedEnd::endLeavingWorkBehind(status);
    };
    // A lost display ends the run as SIGTERM does where the loop is held.
    zorv::UnplannedEnd::endAtExitAsHeld([&] {
        if (!std::exchange(ending, true))
            (void)keepWhatTheRunLeaves(role, delegate);
    });
    delegate.finishLaunching(commandLine.files);
    const int status = app.exec();
    ending = true;
    // A file panel's listing still held by a disk is work left behind too.
    if (!keepWhatTheRunLeaves(role, delegate) || zorv::PanelModelRelease::someStillListing())
        zorv::UnplannedEnd::endLeavingWorkBehind(status);
    return status;
}
