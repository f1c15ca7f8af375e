#pragma once

#include "platform/files/FileReplacement.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace zorv::platform {

// File operations that never leave a user's file half-written or lost.

// Replaces (or creates) the file at path with contents: writes a temporary
// file in the same folder, private to the user until it is complete, flushes
// it to disk, renames it over path and flushes the folder. An existing file
// keeps its owner, group, ACL, attributes and mode; a new one gets what any
// file made there gets (FileMetadata.h). A
// symbolic link at path is followed: the file it points to is replaced and the
// link stays (settings folders are often links into a dotfiles repository).
// The checks and the final step are those of FileReplacement.h, as the
// options ask. Answers the stamp of the file written. Throws
// WriteProtectedError, FileChangedError or std::runtime_error with the
// reason; path is then untouched and the temporary file removed.
FileStamp writeFileGuarded(const std::filesystem::path& path, std::string_view contents,
    const ReplaceOptions& options = {});

// The application's own files (settings): written as above, a
// write-protected file too, and without a version to expect. On failure
// false is returned and error says why.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view contents, std::string& error);

// Writes all of contents to an open file, going on after interrupted writes;
// false, with errno set, when a write fails.
bool writeAll(int fd, std::string_view contents);

// Renames from to to, but only when nothing exists at to; false (and a
// reason) otherwise. Both must be in the same file system.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
    std::string& error);

} // namespace zorv::platform
