#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace zorv::platform {

// What the file system says about a file at one moment: which file it is
// (device and inode) and its size and modification time. A document keeps
// the stamp of its file as it read or last wrote it; a different stamp later
// means another program changed or replaced the file meanwhile. A rename
// keeps all four, so the stamp of a temporary file taken just before it is
// renamed into place is the stamp of the file it becomes.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;

    // The stamp of the file a path names (symbolic links followed, as the
    // writers follow them); nothing when there is no such file.
    static std::optional<FileStamp> of(const std::filesystem::path& file);
    // The stamp of an open file; nothing when it cannot be read.
    static std::optional<FileStamp> ofOpen(int fd);

    bool operator==(const FileStamp&) const = default;
};

} // namespace zorv::platform
