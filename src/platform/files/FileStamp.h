#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace zorv::platform {

// What the file system says about a file at one moment: which file it is
// (device and inode), its size, and its modification and change times. A
// document keeps the stamp of its file as it read or last wrote it; a
// different stamp later means another program changed or replaced the file
// meanwhile. The change time is the one no program can set back: a rewrite
// that keeps the size and puts the modification time back (a tag editor's
// "keep the file date") still moves it. A rename moves it too, so the stamp
// of a file that was renamed into place is taken after the rename.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;

    // The stamp of the file a path names (symbolic links followed, as the
    // writers follow them); nothing when there is no such file.
    static std::optional<FileStamp> of(const std::filesystem::path& file);
    // The stamp of an open file; nothing when it cannot be read.
    static std::optional<FileStamp> ofOpen(int fd);

    bool operator==(const FileStamp&) const = default;
};

} // namespace zorv::platform
