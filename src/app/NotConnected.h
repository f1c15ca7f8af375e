#pragma once

#include <string_view>

namespace zorv {

// The stand-in for a step of the document that lives in code not connected
// to it yet (the save path's entry points): logs "not connected yet: <name>"
// and beeps, so the command is heard to do nothing rather than silently lost.
void notConnected(std::string_view name);

} // namespace zorv
