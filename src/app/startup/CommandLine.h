#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// What the editor was started with, read in one pass before the application
// object is made (it needs a display, and without one Qt ends the process
// before main could say anything). The arguments fall into three kinds: Qt's
// own options (-display, -platform, -style, …, spelt with "-" or "--") with
// their values, which go to the application object; the editor's options;
// and the files. Qt takes its options wherever they stand, "--" or not, so it
// is given its options only. After "--" (one that is not the value of a Qt
// option) every name is a file.
struct CommandLine {
    enum class Action {
        open,         // open `files` (none: the reopen event)
        usage,        // --help: print usage() and end with 0
        version,      // --version: print the version and end with 0
        mistake,      // an argument that begins with "-" and is neither an
                      // option nor a file here: say so and end with status 2
        missingValue, // a Qt option that takes a value ends the arguments:
                      // say so and end with status 2
    };

    Action action = Action::open;
    // The files, byte for byte as given (a name need not be UTF-8).
    std::vector<std::filesystem::path> files;
    // The argument in error.
    std::string mistake;
    // Qt's options with their values, in the order given, for the
    // application object's argv.
    std::vector<char*> qtOptions;
    // The value of the last -display among Qt's options (the one the X11
    // platform connects to).
    std::optional<std::string> display;

    // Among the editor's options --help anywhere wins, then --version; an
    // argument that begins with "-" names a file only when one of that name
    // is in the current folder. A Qt option before "--" is Qt's whatever
    // files there are.
    static CommandLine read(std::span<char* const> arguments);

    static std::string usage();
    // The message for Action::mistake and Action::missingValue.
    std::string mistakeMessage() const;
    // The message for an argument that is no option here: also said of a Qt
    // option that the platform in use leaves in argv (an X11 one elsewhere).
    static std::string unknownOptionMessage(std::string_view argument);
};

} // namespace zorv
