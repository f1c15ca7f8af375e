#include "app/shell/EditorRun.h"

#include "app/startup/ApplicationIdentity.h"
#include "app/startup/InstanceChannel.h"
#include "app/startup/Launch.h"
#include "app/startup/UnplannedEnd.h"

#include <QApplication>

#include <clocale>
#include <utility>

namespace zorv {

namespace {

// Quit stops taking later starts before it asks anything, and takes them
// again where it is cancelled.
AppDelegate::Options takingLaterStarts(Launch::Role& role, AppDelegate::Options options)
{
    if (role.channel) {
        options.stopTakingRequests = [&role] { role.channel->stopServing(); };
        options.resumeTakingRequests = [&role] { (void)role.channel->resumeServing(); };
    }
    return options;
}

} // namespace

int EditorRun::start(const std::vector<std::filesystem::path>& files, const std::optional<std::string>& display,
    const std::function<AppDelegate::Options()>& options, const std::function<int(EditorRun&)>& go)
{
    // A signal that ends the run, come while the application object was made
    // (held, perhaps, by the person's Qt settings on a disk slow to answer),
    // ends the start here.
    if (const int signal = UnplannedEnd::signalTaken())
        return 128 + signal;
    ApplicationIdentity::apply();
    // Number texts are locale-free; Qt sets the C locale from the environment.
    std::setlocale(LC_NUMERIC, "C");
    // Closing the last window brings back the drop window; the application
    // ends through Quit or by closing the drop window.
    QApplication::setQuitOnLastWindowClosed(false);
    // A later start hands its files over and ends before it makes anything
    // of its own (docs/ARCHITECTURE.md, "One editor per session").
    Launch::Role role = Launch::takeRole(files, display);
    if (role.endWith)
        return *role.endWith;
    // The run lives for the whole run, which ends as told in
    // docs/ARCHITECTURE.md, "Ending a run".
    EditorRun run(role, options());
    return go(run);
}

EditorRun::EditorRun(Launch::Role& role, AppDelegate::Options options)
    : delegate_(takingLaterStarts(role, std::move(options)))
    , end_(role, delegate_)
{
    if (role.channel)
        role.channel->onRequest = [this](const std::vector<std::filesystem::path>& later) {
            delegate_.openLaterStart(later);
        };
}

int EditorRun::exec(const std::vector<std::filesystem::path>& files)
{
    delegate_.finishLaunching(files);
    const int status = QApplication::exec();
    end_.afterTheLoop(status);
    return status;
}

} // namespace zorv
