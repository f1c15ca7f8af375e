#pragma once

#include "platform/defaults/DefaultsChange.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Settings changes that a process could not write, kept beside the settings
// file for the next process that writes it, in a journal
// "<name>.pending-<UTC nanoseconds>-<process>-<n>" (when journals are
// written, read and applied: see docs/ARCHITECTURE.md, "Settings"). A
// journal holds data only: {"changes": [stored changes]} (see
// DefaultsChange::stored), each with the time it was made. Only a regular
// file of the user's own is read as a journal, never through a link.
namespace zorv::platform::DefaultsJournal {

using Changes = std::vector<DefaultsChange::Keyed>;

// The journals beside the settings file, oldest first.
std::vector<std::filesystem::path> list(const std::filesystem::path& settings);

// Writes the changes (none computed) as a new journal, atomically; its path,
// or nothing and the reason in error.
std::optional<std::filesystem::path> write(const std::filesystem::path& settings, const Changes& changes,
    std::string& error);

// The changes a journal holds; nothing and the reason in why when it is not
// exactly a journal, or not the user's own regular file (nothing of it is
// then applied).
std::optional<Changes> read(const std::filesystem::path& journal, std::string& why);

} // namespace zorv::platform::DefaultsJournal
