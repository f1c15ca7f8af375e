#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zorv::tool {

// A JSON string literal. Printable ASCII stays as it is; every other byte is
// written as \u00XX, so chunk identifiers that are not text still give valid
// JSON.
std::string jsonString(std::string_view text);

// The shortest decimal form that reads back as the same double.
std::string jsonNumber(double value);

} // namespace zorv::tool
