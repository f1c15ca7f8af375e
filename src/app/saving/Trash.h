#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

// Moving files to the user's Trash (the desktop's freedesktop Trash), and
// back out of it when an operation that trashed them is undone.
namespace zorv::Trash {

// The longest name a file in `folder` (or, while it is not made yet, in the
// nearest folder above it) can have and
// still go to a Trash on the same file system: the file system's limit less
// the room for the record the Trash keeps of it, "<name>.trashinfo" or
// "<name>-0001.trashinfo" when it already holds a file of that name.
std::size_t longestName(const std::filesystem::path& folder);

// Why the Trash could not take the file, as far as can be known before
// trying: its record would not fit in a file name, the Trash cannot be
// written, or the only Trash there is for it is on another volume (the
// file is on a volume other than the home folder's where no Trash of its
// own can be had). Nothing when the move can be tried. (The system's move
// never returns in the first two cases: it keeps retrying the record; in
// the last it fails once everything else is done.) The Trash is the one
// the system's move chooses, after the desktop's Trash convention.
std::optional<std::string> problem(const std::filesystem::path& file);

// Moves the file to the Trash; answers where it now is. Throws
// std::runtime_error naming the file when it could not be moved.
std::filesystem::path move(const std::filesystem::path& file);

// Puts a file moved by move() back where it was, and drops the Trash's
// record of it. False (the file stays in the Trash) when its old place is
// taken or it cannot be moved back.
bool restore(const std::filesystem::path& inTrash, const std::filesystem::path& original);

} // namespace zorv::Trash
