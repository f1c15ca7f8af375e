#pragma once

#include "audio/buffer/AudioEditorTimeUnit.h"

#include <string_view>

namespace zorv {

namespace platform {
class UserDefaults;
} // namespace platform

// The application-wide settings that belong to no document, read from the
// user defaults at the moment they are needed (nothing is cached). Each
// accessor reads the standard defaults unless given others.
namespace Preferences {

inline constexpr std::string_view timeUnitKey = "time_unit";
inline constexpr std::string_view followPlayheadKey = "follow_playhead";
inline constexpr std::string_view emptyWindowAtLaunchKey = "empty_window_at_launch";

// The standard user defaults.
platform::UserDefaults& defaults();

// The unit newly opened files start in: samples only for the exact text
// "samples", else seconds (also when absent or not a text).
AudioEditorTimeUnit timeUnit(const platform::UserDefaults& from = defaults());
// Stores "samples" or "seconds".
void setTimeUnit(AudioEditorTimeUnit unit, platform::UserDefaults& to = defaults());

// Whether the view follows the playhead: a stored Boolean, else false.
bool followPlayhead(const platform::UserDefaults& from = defaults());

// Whether the empty drop window shows at launch: a stored Boolean, else true.
bool emptyWindowAtLaunch(const platform::UserDefaults& from = defaults());

} // namespace Preferences
} // namespace zorv
