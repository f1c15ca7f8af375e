#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace zorv::AudioEditorSlicer {

// The slicer's detector. Stored and compared by its raw value ("transients",
// "stripSilence", "grid").
class Mode {
public:
    enum Value { transients, stripSilence, grid };

    constexpr Mode(Value value)
        : value_(value)
    {
    }
    constexpr operator Value() const { return value_; }

    std::string_view rawValue() const;
    // Exact, case-sensitive match of a raw value; nothing for any other text.
    static std::optional<Mode> fromRaw(std::string_view raw);
    static constexpr std::array<Mode, 3> allCases() { return {transients, stripSilence, grid}; }

private:
    Value value_;
};

} // namespace zorv::AudioEditorSlicer

template <>
struct std::hash<zorv::AudioEditorSlicer::Mode> {
    std::size_t operator()(zorv::AudioEditorSlicer::Mode mode) const noexcept
    {
        return std::hash<std::string_view>{}(mode.rawValue());
    }
};
