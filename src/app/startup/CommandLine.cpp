#include "app/startup/CommandLine.h"

#include <algorithm>
#include <optional>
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
    return std::any_of(arguments.begin(), arguments.end(), [&](const char* a) { return a == wanted; });
}

// The options Qt's application object takes out of argv, wherever they stand,
// each spelt with "-" or "--". Those of the X11 platform (display, name,
// visual, geometry, title, icon, nograb, dograb) are passed over whatever the
// platform: where the platform in use leaves them in argv, main says so.
struct QtOption {
    std::string_view name;
    bool takesValue;
};
constexpr QtOption qtOptions[] = {
    {"platform", true},      {"platformpluginpath", true}, {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowtitle", true},     {"qwindowicon", true},     {"session", true},
    {"style", true},         {"stylesheet", true},         {"qmljsdebugger", true},   {"display", true},
    {"name", true},          {"visual", true},             {"geometry", true},        {"title", true},
    {"icon", true},          {"reverse", false},           {"testability", false},    {"widgetcount", false},
    {"qdevel", false},       {"qdebug", false},            {"nograb", false},         {"dograb", false},
};
// Options that carry their value after "=".
constexpr std::string_view qtJoinedOptions[] = {"style=", "stylesheet=", "qmljsdebugger="};

// The Qt option at the front of some arguments: how many arguments it spans
// (0 when the first is not one of Qt's options), and its value, if it takes
// one that is there.
struct QtOptionFound {
    std::size_t length = 0;
    bool takesValue = false;
    std::string_view name;
    const char* value = nullptr;
};

QtOptionFound qtOptionAt(std::span<char* const> arguments)
{
    std::string_view option = arguments.empty() ? "" : arguments[0];
    if (!option.starts_with('-'))
        return {};
    option.remove_prefix(option.starts_with("--") ? 2 : 1);
    for (const std::string_view joined : qtJoinedOptions)
        if (option.starts_with(joined))
            return {1, false, joined};
    for (const QtOption& known : qtOptions)
        if (option == known.name) {
            // The value is the next argument, whatever it is ("--" included),
            // as Qt takes it.
            if (known.takesValue && arguments.size() > 1)
                return {2, true, known.name, arguments[1]};
            return {1, known.takesValue, known.name};
        }
    return {};
}

// The editor's own arguments (the options and the files before "--"), in
// order: the first mistake among them, if any.
const char* firstMistake(const std::vector<char*>& ours)
{
    for (const char* argument : ours)
        if (argument[0] == '-' && !inFolder(argument))
            return argument;
    return nullptr;
}

// The arguments split by kind in one pass: Qt's options with their values
// (before "--"), the editor's own arguments (its options and the files before
// "--"), and the names after "--".
struct Split {
    std::vector<char*> qt;
    std::optional<std::string> display;
    const char* missingValue = nullptr;
    std::vector<char*> ours;
    std::span<char* const> afterEnd;
};

Split split(std::span<char* const> arguments)
{
    Split parts;
    std::size_t i = 0;
    while (i < arguments.size() && std::string_view(arguments[i]) != "--") {
        const QtOptionFound qt = qtOptionAt(arguments.subspan(i));
        if (qt.length == 0) {
            parts.ours.push_back(arguments[i++]);
            continue;
        }
        if (qt.takesValue && !qt.value)
            parts.missingValue = arguments[i];
        if (qt.name == "display" && qt.value)
            parts.display = qt.value;
        parts.qt.insert(parts.qt.end(), arguments.begin() + std::ptrdiff_t(i),
                        arguments.begin() + std::ptrdiff_t(i + qt.length));
        i += qt.length;
    }
    parts.afterEnd = arguments.subspan(std::min(i + 1, arguments.size()));
    return parts;
}

} // namespace

CommandLine CommandLine::read(std::span<char* const> arguments)
{
    Split parts = split(arguments);
    CommandLine line;
    line.qtOptions = std::move(parts.qt);
    line.display = std::move(parts.display);
    if (among(parts.ours, "--help")) {
        line.action = Action::usage;
    } else if (among(parts.ours, "--version")) {
        line.action = Action::version;
    } else if (const char* mistake = firstMistake(parts.ours)) {
        // A Qt option missing its value can only be the last argument, so
        // any other mistake came before it.
        line.action = Action::mistake;
        line.mistake = mistake;
    } else if (parts.missingValue) {
        line.action = Action::missingValue;
        line.mistake = parts.missingValue;
    } else {
        line.files.assign(parts.ours.begin(), parts.ours.end());
        line.files.insert(line.files.end(), parts.afterEnd.begin(), parts.afterEnd.end());
    }
    return line;
}

std::string CommandLine::usage()
{
    return "Usage: zorv-audio-editor [FILE…]\n"
           "Opens the audio files in the editor of this desktop session, starting it when none runs;\n"
           "without files, brings the editor forward.\n"
           "\n"
           "  --help     show this text and end\n"
           "  --version  show the version and end\n"
           "  --         end of the options: every name after it is a file\n"
           "\n"
           "Qt's options (-display NAME, -platform NAME, …) are taken as well.\n";
}

std::string CommandLine::mistakeMessage() const
{
    if (action == Action::missingValue)
        return "Zorv Audio Editor: the option “" + mistake
            + "” needs a value (a file of that name opens after “--”); zorv-audio-editor --help lists the options";
    return unknownOptionMessage(mistake);
}

std::string CommandLine::unknownOptionMessage(std::string_view argument)
{
    return "Zorv Audio Editor: unknown option “" + std::string(argument)
        + "” (and no file of that name is here); zorv-audio-editor --help lists the options";
}

} // namespace zorv
