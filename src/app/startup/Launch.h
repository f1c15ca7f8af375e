#pragma once

#include "app/startup/CommandLine.h"
#include "app/startup/InstanceChannel.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What main decides before the editor makes anything of its own.
namespace zorv::Launch {

// The session's editor: this process, which then takes later starts' files
// through the returned channel (none when it runs on its own), or another
// one, which took this start's files (or failed to), and this start ends
// with the status given.
struct Role {
    std::unique_ptr<InstanceChannel> channel;
    std::optional<int> endWith;
};

// This start's role for `files` on its display (`display`: Qt's -display
// option, when given). Once the application object exists.
Role takeRole(const std::vector<std::filesystem::path>& files, const std::optional<std::string>& display);

// The arguments after the program's name.
std::span<char* const> argumentsOf(int argc, char** argv);

// --help, --version and a mistake, answered before the application object is
// made, which needs a display (without one Qt ends the process before main
// could say anything): the status to end with, nothing to go on.
std::optional<int> answerBeforeQt(const CommandLine& line);

} // namespace zorv::Launch
