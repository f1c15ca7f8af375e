#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zorv::platform {

// File operations that never leave a user's file half-written or lost.

// Replaces (or creates) the file at path with contents: writes a temporary
// file in the same folder, flushes it to disk, renames it over path and
// flushes the folder. An existing file keeps its permission bits. A symbolic
// link at path is followed: the file it points to is replaced and the link
// stays (settings folders are often links into a dotfiles repository). On
// failure path is untouched, the temporary file is removed, false is returned
// and error says why.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view contents, std::string& error);

// Writes all of contents to an open file, going on after interrupted writes;
// false, with errno set, when a write fails.
bool writeAll(int fd, std::string_view contents);

// Renames from to to, but only when nothing exists at to; false (and a
// reason) otherwise. Both must be in the same file system.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
    std::string& error);

} // namespace zorv::platform
