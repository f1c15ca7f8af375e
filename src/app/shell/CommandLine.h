#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zorv {

// What the editor was started with. Qt's own options (-display, -platform,
// -style, …) are taken out of argv by the application object, which needs a
// display; --help and --version are answered without one, so the arguments
// are read twice: as given, before the application object is made, for those
// two, and as Qt left them, for the files.
struct CommandLine {
    enum class Action {
        open,    // open `files` (none: the reopen event)
        usage,   // --help: print usage() and end with 0
        version, // --version: print the version and end with 0
        mistake, // an argument that begins with "-" and is neither an option
                 // nor a file here: say so and end with status 2
    };

    Action action = Action::open;
    // The files, byte for byte as given (a name need not be UTF-8).
    std::vector<std::filesystem::path> files;
    // The argument in error.
    std::string mistake;

    // --help anywhere wins, then --version; an argument that begins with "-"
    // names a file only when one of that name is in the current folder.
    static CommandLine read(std::span<char* const> arguments);

    // The display Qt took from its -display option: the value that followed
    // "-display" (or "--display") in argv as given and went from argv with it.
    static std::optional<std::string> displayTaken(std::span<char* const> given, std::span<char* const> left);

    static std::string usage();
    // The message for Action::mistake.
    std::string mistakeMessage() const;
};

} // namespace zorv
