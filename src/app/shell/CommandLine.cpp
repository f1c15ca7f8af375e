#include "app/shell/CommandLine.h"

#include <algorithm>
#include <string_view>
#include <system_error>

namespace zorv {
namespace {

namespace fs = std::filesystem;

bool inFolder(const fs::path& name)
{
    std::error_code ignored;
    return fs::symlink_status(name, ignored).type() != fs::file_type::not_found && !ignored;
}

bool among(std::span<char* const> arguments, std::string_view wanted)
{
    return std::any_of(arguments.begin(), arguments.end(), [&](const char* a) { return a && a == wanted; });
}

} // namespace

CommandLine CommandLine::read(std::span<char* const> arguments)
{
    CommandLine line;
    if (among(arguments, "--help")) {
        line.action = Action::usage;
        return line;
    }
    if (among(arguments, "--version")) {
        line.action = Action::version;
        return line;
    }
    for (const char* argument : arguments) {
        if (!argument)
            continue;
        const fs::path file(argument);
        if (argument[0] == '-' && !inFolder(file)) {
            line.action = Action::mistake;
            line.mistake = argument;
            line.files.clear();
            return line;
        }
        line.files.push_back(file);
    }
    return line;
}

std::optional<std::string> CommandLine::displayTaken(std::span<char* const> given, std::span<char* const> left)
{
    const auto kept = [&](const char* argument) { return std::find(left.begin(), left.end(), argument) != left.end(); };
    for (std::size_t i = 0; i + 1 < given.size(); ++i) {
        const std::string_view option = given[i] ? given[i] : "";
        if ((option == "-display" || option == "--display") && !kept(given[i]) && !kept(given[i + 1]))
            return std::string(given[i + 1]);
    }
    return std::nullopt;
}

std::string CommandLine::usage()
{
    return "Usage: zorv-audio-editor [FILE…]\n"
           "Opens the audio files in the editor of this desktop session, starting it when none runs;\n"
           "without files, brings the editor forward.\n"
           "\n"
           "  --help     show this text and end\n"
           "  --version  show the version and end\n"
           "\n"
           "Qt's options (-display NAME, -platform NAME, …) are taken as well.\n";
}

std::string CommandLine::mistakeMessage() const
{
    return "Zorv Audio Editor: unknown option “" + mistake
        + "” (and no file of that name is here); zorv-audio-editor --help lists the options";
}

} // namespace zorv
