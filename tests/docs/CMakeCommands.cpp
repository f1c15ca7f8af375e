/*
 * Splits the text of a CMake file into its commands in one pass, without running anything.
 * cmakeCommandsOf finds each name followed by "(" and argumentsFrom reads on to the matching ")".
 * The two share the position, so words inside one command's arguments are not taken for commands
 * of their own.
 */
#include "docs/CMakeCommands.h"

#include <cctype>

namespace zorv::test {

namespace {

bool isSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c));
}

bool isNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The arguments from just after a command's "(" to its ")", with at past it.
std::vector<std::string> argumentsFrom(std::string_view code, std::size_t& at)
{
    std::vector<std::string> arguments;
    int depth = 0;
    while (at < code.size()) {
        const char c = code[at];
        if (isSpace(c)) {
            ++at;
        } else if (c == '#') {
            while (at < code.size() && code[at] != '\n')
                ++at;
        } else if (c == '"') {
            std::string quoted;
            for (++at; at < code.size() && code[at] != '"'; ++at) {
                // The backslash is dropped and the character after it kept as it is, so an escaped
                // quote does not end the argument.
                if (code[at] == '\\' && at + 1 < code.size())
                    ++at;
                quoted += code[at];
            }
            ++at;
            arguments.push_back(std::move(quoted));
        } else if (c == ')' && depth == 0) {
            ++at;
            break;
        } else if (c == '(' || c == ')') {
            // Only the ")" at depth 0 ends the command: in f(a (b) c) the inner pair takes depth
            // to 1 and back, and c is still read.
            depth += c == '(' ? 1 : -1;
            ++at;
        } else {
            const std::size_t begin = at;
            while (at < code.size() && !isSpace(code[at]) && code[at] != '(' && code[at] != ')' && code[at] != '"'
                   && code[at] != '#')
                ++at;
            arguments.emplace_back(code.substr(begin, at - begin));
        }
    }
    return arguments;
}

} // namespace

std::vector<CMakeCommand> cmakeCommandsOf(std::string_view code)
{
    std::vector<CMakeCommand> commands;
    std::size_t at = 0;
    while (at < code.size()) {
        if (code[at] == '#') {
            while (at < code.size() && code[at] != '\n')
                ++at;
            continue;
        }
        if (!isNameChar(code[at]) || (at > 0 && isNameChar(code[at - 1]))) {
            ++at;
            continue;
        }
        const std::size_t begin = at;
        while (at < code.size() && isNameChar(code[at]))
            ++at;
        std::string name(code.substr(begin, at - begin));
        std::size_t open = at;
        while (open < code.size() && (code[open] == ' ' || code[open] == '\t'))
            ++open;
        // at already stands past the word, so a word without a "(" on its line is dropped and the
        // scan goes on after it.
        if (open >= code.size() || code[open] != '(')
            continue;
        at = open + 1;
        // RepositoryIndex compares these names with lower-case words such as "add_test", so
        // ADD_TEST has to come out the same.
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        commands.push_back({std::move(name), argumentsFrom(code, at)});
    }
    return commands;
}

} // namespace zorv::test
