#pragma once

#include <optional>
#include <string_view>

namespace zorv {

// The case of an enumeration-like type whose raw value is exactly `raw`
// (case-sensitive), or nothing. T provides allCases() and rawValue().
template <typename T>
std::optional<T> caseFromRawValue(std::string_view raw)
{
    for (const T value : T::allCases()) {
        if (value.rawValue() == raw)
            return value;
    }
    return std::nullopt;
}

} // namespace zorv
