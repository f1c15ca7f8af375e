#pragma once

#include "platform/defaults/DefaultsValue.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zorv::platform::DefaultsFile {

// The settings a file holds as a JSON object: an empty dictionary when there
// is no file; nothing and a reason when it cannot be read as one (this
// includes anything that is not a regular file, and a file larger than
// 64 MiB). A named pipe or a device is never opened, so this never blocks.
// A key whose value is nested deeper than the settings hold is left out and
// named in leftOut (DefaultsJson::decode); the rest is read.
std::optional<DefaultsValue::Dictionary> read(const std::filesystem::path& path, std::string& why,
    std::vector<std::string>& leftOut);

// As read, for a file that must be the user's own: a link is not followed,
// and a file owned by another user is refused (nothing and a reason). Nesting
// deeper than the reader follows refuses the file too.
std::optional<DefaultsValue::Dictionary> readOwn(const std::filesystem::path& path, std::string& why);

} // namespace zorv::platform::DefaultsFile
