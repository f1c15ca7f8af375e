#pragma once

#include <string>
#include <vector>

namespace zorv::platform {

// Items as a sentence lists them: "a", "a and b", "a, b and c" (last joins
// the final two: " and ", or " or ").
std::string listed(const std::vector<std::string>& items, const std::string& last = " and ");

} // namespace zorv::platform
