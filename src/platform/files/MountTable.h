#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace zorv::platform {

// The file systems mounted for this process, as the kernel lists them
// (/proc/self/mountinfo): a list it keeps in memory, so reading it asks no
// mounted file system anything, not even one that stopped answering. A
// mounted file system (a disk) is named by its device, "major:minor",
// which a folder mounted twice (a bind mount) shares.
class MountTable {
public:
    // The table as it is now; empty where it cannot be read.
    static MountTable now();
    // The table a listing in the kernel's form gives (mountinfo's lines).
    static MountTable fromListing(std::istream& listing);

    // The disk `path`, absolute with no symbolic links nor dot entries, is
    // on: the one mounted at its longest leading folder (at the path itself
    // included, the last mounted there); "" where none is listed.
    std::string diskOf(const std::filesystem::path& path) const;

    // Follows `file` as the system resolves it, symbolic links included, and
    // tells `entering` the disk of each name before it is looked up there:
    // a name is looked up on its folder's disk, or, where a file system is
    // mounted at it, on that one, which is never asked (a mount point is
    // always a folder). So where the disk told does not answer, the look
    // waits there, and that disk is known. Stops where `entering` says
    // false (false then), where a name is missing (the rest is the same
    // disk's) and after too many links. A relative `file` is taken from the
    // current folder.
    bool follow(const std::filesystem::path& file, const std::function<bool(const std::string& disk)>& entering) const;

private:
    // Each mount point with its disk, in the order mounted.
    std::vector<std::pair<std::filesystem::path, std::string>> mounts_;
};

} // namespace zorv::platform
