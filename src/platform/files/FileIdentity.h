#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace zorv::platform {

// Which file an entry of a folder is: its device and inode (a symbolic
// link's own, not followed). A name that no longer leads to the file a
// writer holds open was removed or replaced meanwhile.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;

    // The entry at path; nothing when there is none.
    static std::optional<FileIdentity> at(const std::filesystem::path& path);

    bool operator==(const FileIdentity&) const = default;
};

// Whether the open file fd is still the entry name in the open folder
// `folder` (AT_FDCWD: name is a path): neither removed nor replaced by
// another file of that name. A link there is itself, not followed.
bool isStillAt(int fd, int folder, const char* name);
bool isStillAt(int fd, const std::filesystem::path& path);

} // namespace zorv::platform
