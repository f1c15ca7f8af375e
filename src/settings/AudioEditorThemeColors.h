#pragma once

#include "settings/AudioEditorThemeColor.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace zorv {

// A map from theme colour key to colour (0xRRGGBBAA) in which any key may be
// missing. It is a fixed table with a presence bit per key, so a lookup on
// every drawn element is an index, never an allocation.
class AudioEditorThemeColors {
public:
    AudioEditorThemeColors() = default;

    bool contains(AudioEditorThemeColor key) const { return (present_ & bit(key)) != 0; }
    std::optional<std::uint32_t> find(AudioEditorThemeColor key) const
    {
        if (!contains(key))
            return std::nullopt;
        return values_[key.index()];
    }

    void set(AudioEditorThemeColor key, std::uint32_t rgba)
    {
        values_[key.index()] = rgba;
        present_ |= bit(key);
    }
    void erase(AudioEditorThemeColor key)
    {
        values_[key.index()] = 0; // absent slots stay 0, so == can compare the whole table
        present_ &= ~bit(key);
    }

    std::size_t size() const { return static_cast<std::size_t>(std::popcount(present_)); }
    bool empty() const { return present_ == 0; }

    // The same keys with the same colours.
    friend bool operator==(const AudioEditorThemeColors&, const AudioEditorThemeColors&) = default;

private:
    static constexpr std::uint32_t bit(AudioEditorThemeColor key) { return std::uint32_t{1} << key.index(); }

    std::array<std::uint32_t, AudioEditorThemeColor::count> values_{};
    std::uint32_t present_ = 0;
};

} // namespace zorv
