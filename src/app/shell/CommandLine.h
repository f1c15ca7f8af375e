#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zorv {

// What the editor was started with. Qt's own options (-display, -platform,
// -style, …) are taken out of argv by the application object, which needs a
// display, and Qt takes them wherever they stand, "--" or not. So the
// arguments are read twice: as given, before the application object is made,
// passing over Qt's options, for --help, --version and mistakes (answered
// without a display); then, for the files, the options as Qt left them and
// every name after "--", which Qt is never given.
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

    // Where the options end: the index of the "--" that ends them (one that
    // is not the value of a Qt option), or the number of arguments.
    static std::size_t endOfOptions(std::span<char* const> arguments);

    // The arguments as given, Qt's options and their values passed over.
    static CommandLine readGiven(std::span<char* const> arguments);
    // The options as Qt left them, and the names after "--", which are files
    // whatever they begin with. Among the options --help anywhere wins, then
    // --version; an argument that begins with "-" names a file only when one
    // of that name is in the current folder.
    static CommandLine read(std::span<char* const> options, std::span<char* const> afterEnd = {});

    // The display Qt took from its -display option: the value that followed
    // "-display" (or "--display") in the options Qt was given and went from
    // argv with it.
    static std::optional<std::string> displayTaken(std::span<char* const> given, std::span<char* const> left);

    static std::string usage();
    // The message for Action::mistake.
    std::string mistakeMessage() const;
};

} // namespace zorv
