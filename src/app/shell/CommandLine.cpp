/*
 * Sorts the start arguments into an action and a list of files without needing a Qt object.
 * readGiven() takes the untouched arguments, finds the "--" through endOfOptions(), drops what
 * qtOptionLength() recognises and hands the rest to read(), which can also be called directly on
 * what Qt left over. No state is kept between calls: the spans only borrow the argument strings,
 * and read() copies the names into the CommandLine it returns.
 */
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
    // symlink_status looks at the link itself, so a dangling link still counts as present; an
    // error, such as a folder that may not be searched, counts as absent.
    return fs::symlink_status(name, ignored).type() != fs::file_type::not_found && !ignored;
}

bool among(std::span<char* const> arguments, std::string_view wanted)
{
    return std::any_of(arguments.begin(), arguments.end(), [&](const char* a) { return a && a == wanted; });
}

// The options Qt's application object takes out of argv, wherever they stand,
// each spelt with "-" or "--". Those of the X11 platform (display, name,
// visual, geometry, title, icon, nograb, dograb) are passed over whatever the
// platform: where Qt leaves them, the reading of what it left finds them.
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

// How many arguments the Qt option at the front of `arguments` spans (its
// value with it); 0 when the first argument is not one of Qt's options.
std::size_t qtOptionLength(std::span<char* const> arguments)
{
    // A null or missing first argument becomes empty text, which fails the dash test below and
    // gives 0.
    std::string_view option = arguments.empty() || !arguments[0] ? "" : arguments[0];
    if (!option.starts_with('-'))
        return 0;
    option.remove_prefix(option.starts_with("--") ? 2 : 1);
    // "-style=fusion" is a single argument and spans 1; plain "-style" has no "=" and falls
    // through to the table, where it spans 2.
    for (const std::string_view joined : qtJoinedOptions)
        if (option.starts_with(joined))
            return 1;
    // The span is capped at what is left: "-platform" as the last argument spans 1, so a caller's
    // index never passes the end.
    for (const QtOption& known : qtOptions)
        if (option == known.name)
            return known.takesValue ? std::min<std::size_t>(2, arguments.size()) : 1;
    return 0;
}

} // namespace

std::size_t CommandLine::endOfOptions(std::span<char* const> arguments)
{
    std::size_t i = 0;
    while (i < arguments.size()) {
        // Tested only where an argument starts, not on option values: in "-title -- a.wav" the
        // first step skips two arguments, so that "--" is a title and the result is 3.
        if (arguments[i] && std::string_view(arguments[i]) == "--")
            return i;
        // Other arguments have length 0 and would stall the loop, hence the minimum step of 1.
        i += std::max<std::size_t>(1, qtOptionLength(arguments.subspan(i)));
    }
    return i;
}

CommandLine CommandLine::readGiven(std::span<char* const> arguments)
{
    const std::size_t end = endOfOptions(arguments);
    std::vector<char*> ours;
    for (std::size_t i = 0; i < end;) {
        const std::size_t qt = qtOptionLength(arguments.subspan(i, end - i));
        if (qt == 0)
            ours.push_back(arguments[i]);
        i += std::max<std::size_t>(1, qt);
    }
    // Without a "--", `end` equals the size and `end + 1` would lie outside the span; the cap
    // makes the remainder empty instead.
    return read(ours, arguments.subspan(std::min(end + 1, arguments.size())));
}

CommandLine CommandLine::read(std::span<char* const> options, std::span<char* const> afterEnd)
{
    CommandLine line;
    if (among(options, "--help")) {
        line.action = Action::usage;
        return line;
    }
    if (among(options, "--version")) {
        line.action = Action::version;
        return line;
    }
    for (const char* argument : options) {
        if (!argument)
            continue;
        const fs::path file(argument);
        if (argument[0] == '-' && !inFolder(file)) {
            line.action = Action::mistake;
            line.mistake = argument;
            // Files collected before the mistake are dropped, so a mistake never carries a partial
            // list.
            line.files.clear();
            return line;
        }
        line.files.push_back(file);
    }
    for (const char* argument : afterEnd)
        if (argument)
            line.files.emplace_back(argument);
    return line;
}

std::optional<std::string> CommandLine::displayTaken(std::span<char* const> given, std::span<char* const> left)
{
    // Compares addresses, not text, so both spans must point at the same argument strings; an
    // equal text elsewhere in `left` does not count as kept.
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
           "  --         end of the options: every name after it is a file\n"
           "\n"
           "Qt's options (-display NAME, -platform NAME, …) are taken as well.\n";
}

std::string CommandLine::mistakeMessage() const
{
    return "Zorv Audio Editor: unknown option “" + mistake
        + "” (and no file of that name is here); zorv-audio-editor --help lists the options";
}

} // namespace zorv
