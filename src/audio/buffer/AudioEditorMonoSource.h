#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace zorv {

// Where a mono conversion takes its samples from. Stored and compared by its
// raw value ("left", "right", "mix").
class AudioEditorMonoSource {
public:
    enum Value { left, right, mix };

    constexpr AudioEditorMonoSource(Value value)
        : value_(value)
    {
    }
    constexpr operator Value() const { return value_; }

    std::string_view rawValue() const;
    // Exact, case-sensitive match of a raw value; nothing for any other text.
    static std::optional<AudioEditorMonoSource> fromRaw(std::string_view raw);
    // In the order the editor shows them.
    static constexpr std::array<AudioEditorMonoSource, 3> allCases() { return {left, right, mix}; }

private:
    Value value_;
};

} // namespace zorv

template <>
struct std::hash<zorv::AudioEditorMonoSource> {
    std::size_t operator()(zorv::AudioEditorMonoSource source) const noexcept
    {
        return std::hash<std::string_view>{}(source.rawValue());
    }
};
