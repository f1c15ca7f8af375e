/*
 * Decides how a start proceeds: whether its command line is answered at once, and whether it
 * becomes the session's editor or ends. answerBeforeQt and takeRole both report through an
 * optional status, where an empty one means carry on and a value means end with it.
 */
#include "app/startup/Launch.h"

#include "app/startup/ApplicationIdentity.h"
#include "app/startup/InstanceChannelName.h"
#include "platform/system/Log.h"

#include <cstdio>
#include <utility>

namespace zorv::Launch {

Role takeRole(const std::vector<std::filesystem::path>& files, const std::optional<std::string>& display)
{
    const std::string name = InstanceChannelName::ofSession(display);
    // Without a folder there can be no channel, so the default Role lets this process run on its
    // own.
    const std::optional<std::filesystem::path> folder = InstanceChannelFiles::chooseFolder(name);
    if (!folder)
        return {};
    auto channel = std::make_unique<InstanceChannel>(*folder, name);
    switch (channel->start(files)) {
    case InstanceChannel::Outcome::serving:
        return {std::move(channel), std::nullopt};
    case InstanceChannel::Outcome::alone:
        return {};
    case InstanceChannel::Outcome::handedOff:
        return {nullptr, 0};
    // None of these falls back to running a second editor: the start ends with status 1.
    case InstanceChannel::Outcome::unanswered:
    case InstanceChannel::Outcome::refused:
    case InstanceChannel::Outcome::incomplete:
    case InstanceChannel::Outcome::noneNamed:
        break;
    }
    return {nullptr, 1};
}

std::span<char* const> argumentsOf(int argc, char** argv)
{
    // A process can be started with argc 0, where argc - 1 would wrap to a huge size.
    return argc > 0 ? std::span<char* const>(argv + 1, std::size_t(argc - 1)) : std::span<char* const>();
}

std::optional<int> answerBeforeQt(const CommandLine& line)
{
    switch (line.action) {
    case CommandLine::Action::usage:
        std::fputs(CommandLine::usage().c_str(), stdout);
        return 0;
    case CommandLine::Action::version:
        std::printf("Zorv Audio Editor %s\n", ApplicationIdentity::versionText().toUtf8().constData());
        return 0;
    case CommandLine::Action::mistake:
    case CommandLine::Action::missingValue:
        platform::log(line.mistakeMessage());
        return 2;
    case CommandLine::Action::open:
        break;
    }
    return std::nullopt;
}

} // namespace zorv::Launch
