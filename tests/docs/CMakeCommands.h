#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorv::test {

// One command of a CMake file, `name(arguments…)`, as a plain reading of its
// text finds it: the name in lower case (CMake's are case-insensitive), the
// arguments split at white space, a quoted one whole and without its quotes.
// Parentheses inside the arguments stay among them; comments are left out.
struct CMakeCommand {
    std::string name;
    std::vector<std::string> arguments;
};

std::vector<CMakeCommand> cmakeCommandsOf(std::string_view code);

} // namespace zorv::test
