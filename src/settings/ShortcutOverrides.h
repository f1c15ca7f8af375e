#pragma once

#include "settings/Shortcut.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zorv {

// The user's changes to the default shortcuts, keyed by a command's raw
// value: a shortcut replaces the default, none means "no shortcut" (which is
// not the same as having no entry, which means "the default"). Keys that
// name no command are kept as they were read and written back unchanged.
using ShortcutOverrides = std::map<std::string, std::optional<Shortcut>, std::less<>>;

// The stored form of the overrides: compact UTF-8 JSON, one member per entry,
// {"paste":{"key":"v","modifiers":1048576},"revert":{"modifiers":0}}. An
// entry without a shortcut has no "key" and modifiers 0.
namespace StoredShortcuts {

// None when an entry holds text that is not valid UTF-8 (it could not be
// written faithfully).
std::optional<std::vector<std::uint8_t>> encode(const ShortcutOverrides& overrides);

// None when the document is not exactly that form: not JSON, not an object,
// an entry that is not an object, a "key" that is neither text nor null, or a
// "modifiers" that is missing or not an unsigned integer. One bad entry
// spoils the whole document. Modifiers are masked to the four shortcut bits.
std::optional<ShortcutOverrides> decode(std::span<const std::uint8_t> bytes);

} // namespace StoredShortcuts

} // namespace zorv
