#pragma once

#include "settings/ThemeEntry.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Theme files: a UTF-8 JSON object. The theme object is its "theme" member
// when that is an object, else the top level itself; it holds "name",
// "topbar_button_radius" and the colour object "audio_editor" (or, in the
// flat form recognised by "wave_bg", the colour keys directly). Other members
// are ignored. Export always writes the nested form.
namespace zorv::ThemeFile {

// Theme files are a kilobyte or two; a larger file is not read at all, so a
// stray huge ".json" in the themes folder cannot stall the start.
inline constexpr std::size_t maxFileBytes = 1 << 20;

// The entry a file's contents describe, or nothing when they are not JSON,
// have no object at the top level or yield no readable colour. fileName (with
// its extension) gives the id, and the name when the file names none.
std::optional<ThemeEntry> read(std::string_view contents, std::string_view fileName, ThemeEntry::Source source);

// Reads the file at location (a path, or a Qt resource path ":/...") and
// then as read() does. Nothing when it cannot be read, is not a regular file
// or is larger than maxFileBytes.
std::optional<ThemeEntry> load(const std::filesystem::path& location, ThemeEntry::Source source);

// The name of a bundled theme file without its "Theme." and ordering number:
// "Theme.00.Dark" and "Theme.Dark" give "Dark", "Theme.Dark.Blue" gives "Dark.Blue".
std::string bundledName(std::string_view name);

// The text of a theme file for entry, named "<name> copy", with every
// colour of the entry's theme and the radius as an integer.
std::string exportText(const ThemeEntry& entry);

// The radius as export writes it: truncated toward zero. A radius no 64-bit
// integer holds (not a number, infinite, too large) is written as the
// default 2.
std::string radiusText(double radius);

// "<name> copy.json" for n <= 1, else "<name> copy <n>.json", with the name
// made safe as one path component ("/" and NUL become "-").
std::string exportFileName(std::string_view name, int n);

} // namespace zorv::ThemeFile
