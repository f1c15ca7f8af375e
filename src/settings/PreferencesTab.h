#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zorv {

// The panes of the preferences window, in the order of its tabs; a tab is
// selected by its index in allCases().
class PreferencesTab {
public:
    enum class Case : std::uint8_t { general, audio, shortcuts, theme };
    using enum Case;

    static constexpr std::size_t count = 4;

    constexpr PreferencesTab(Case value) noexcept : value_(value) {}

    // The pane whose raw value is exactly `rawValue` (case-sensitive), else none.
    static std::optional<PreferencesTab> fromRawValue(std::string_view rawValue);
    static const std::array<PreferencesTab, count>& allCases();

    constexpr Case value() const noexcept { return value_; }
    constexpr std::size_t index() const noexcept { return static_cast<std::size_t>(value_); }
    // "General", "Audio", "Shortcuts", "Theme"; also the tab's title and id.
    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }

    friend constexpr bool operator==(PreferencesTab, PreferencesTab) = default;

private:
    Case value_;
};

} // namespace zorv
