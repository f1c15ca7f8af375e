#pragma once

#include "platform/files/FileReplacement.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace zorv::platform {

// File operations that never leave a user's file half-written or lost.

// Replaces (or creates) the file at path with contents: writes them to the
// file of a LockedTemporary made for path and hands it to the shared final
// step; the checks before are the shared ones too (FileReplacement.h), as
// the options ask (settings folders are often links into a dotfiles
// repository: the link stays). Answers the stamp of the file written. Throws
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

// Renames from to to, but only when nothing exists at to: the one way every
// writer puts a file at a name it found free, so that whatever another
// program puts there meanwhile is never replaced. Answers no error when
// renamed, std::errc::file_exists when the name is taken, else why not.
// Both must be in the same file system. Where it refuses such a rename, a
// hard link takes the name and the old name goes; where it has no hard
// links either (FAT), the name is looked at just before a plain rename,
// which leaves only that moment open.
std::error_code renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// The same, with `from` and `to` taken in the folders open as `fromFolder`
// and `toFolder` (AT_FDCWD: the current folder, as above), so that the
// folder used is the one held open, whatever its path leads to meanwhile.
std::error_code renameWithoutReplacing(int fromFolder, const std::filesystem::path& from, int toFolder,
    const std::filesystem::path& to);

} // namespace zorv::platform
