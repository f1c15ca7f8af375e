#pragma once

#include <optional>
#include <string>
#include <string_view>

// The name of the instance channel of a display: one channel per Qt platform
// and display, so each display has an editor of its own.
namespace zorv::InstanceChannelName {

// The name for `display` under `platform` (an X display under xcb, in any of
// its spellings; WAYLAND_DISPLAY under wayland).
std::string of(std::string_view platform, std::string_view display);

// The name for the display this application is on: under xcb the one Qt took
// from its -display option (`displayOption`), else DISPLAY.
std::string ofSession(const std::optional<std::string>& displayOption = std::nullopt);

} // namespace zorv::InstanceChannelName
