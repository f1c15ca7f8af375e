#include "app/shell/EditorRun.h"

#include "app/startup/InstanceChannel.h"
#include "app/startup/Launch.h"
#include "app/startup/UnplannedEnd.h"

#include <QCoreApplication>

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

EditorRun::EditorRun(Launch::Role& role, AppDelegate::Options options)
    : delegate_(takingLaterStarts(role, std::move(options)))
    , end_(role, delegate_)
{
    if (role.channel)
        role.channel->onRequest = [this](const std::vector<std::filesystem::path>& later) {
            delegate_.openLaterStart(later);
        };
    // A signal that ends the run ends the event loop, asking nothing; where
    // long work keeps the main thread inside the loop, the run ends there.
    UnplannedEnd::endLoopOnSignal([this](int status) { end_.endHeld(status); });
}

int EditorRun::exec(const std::vector<std::filesystem::path>& files)
{
    delegate_.finishLaunching(files);
    const int status = QCoreApplication::exec();
    end_.afterTheLoop(status);
    return status;
}

} // namespace zorv
