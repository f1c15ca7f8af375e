#pragma once

#include "app/saving/TrashFolder.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace zorv::Trash {

// The longest name a file in `folder` (or, while it is not made yet, in the
// nearest folder above it) can have and
// still go to a Trash on the same file system: the file system's limit less
// the room for the record the Trash keeps of it, "<name>.trashinfo" or
// "<name>-0001.trashinfo" when it already holds a file of that name.
std::size_t longestName(const std::filesystem::path& folder);

// Why the Trash could not take the files, the first one it could not, as
// far as can be known before trying: its record would not fit in a file
// name, the Trash cannot be written, or the only Trash there is for it is on
// another volume (the file is on a volume other than the home folder's where
// no Trash of its own may be used or made, which says why). Nothing when the
// moves can be tried. The Trash is the one move() chooses, after the
// desktop's Trash rules (TrashFolder); the files are of one folder, so it is
// chosen once for them all.
std::optional<std::string> problem(const std::vector<std::filesystem::path>& files);

// A file move() put in the Trash: the Trash, held open, and its name there.
struct Moved {
    std::shared_ptr<const TrashFolder> trash;
    std::string name;

    // Where it is now: "<Trash>/files/<name>".
    std::filesystem::path path() const { return trash->path() / "files" / name; }
};

// A file move() could not put in the Trash: "“Kick-01.wav” could not be
// moved to the Trash: “/v/.Trash-1000” is a link."
class NotMovedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Moves the file to the Trash that takes it, under its own name or, where
// the Trash holds that name already, "<stem>-2.<extension>" and on, with its
// record in the Trash's "info". Throws NotMovedError, naming the file and
// saying why, when it could not be moved; nothing is then left in the
// Trash.
Moved move(const std::filesystem::path& file);

// Test seam: run with the Trash move() chose and holds open, before
// anything goes in.
inline std::function<void(const TrashFolder& trash)> afterChoosing;

// Puts a file moved by move() back at `original` where no file is, and
// drops the Trash's record of it. Answers why not (the file stays in the
// Trash): std::errc::file_exists where another file took its old place.
std::error_code restore(const Moved& moved, const std::filesystem::path& original);

} // namespace zorv::Trash
