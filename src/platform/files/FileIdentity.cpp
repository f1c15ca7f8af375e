/*
 * Compares files by the device and inode that the stat calls report, for a name or an open
 * descriptor.
 */
#include "platform/files/FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace zorv::platform {

std::optional<FileIdentity> FileIdentity::at(const std::filesystem::path& path)
{
    // Any lstat failure gives nothing, not only a missing entry.
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0)
        return std::nullopt;
    return FileIdentity{entry.st_dev, entry.st_ino};
}

bool isStillAt(int fd, int folder, const char* name)
{
    // A negative fd answers false before any call, and so does either stat failing.
    struct stat held {}, named {};
    // A file without links is gone, whatever file took its inode number.
    return fd >= 0 && ::fstat(fd, &held) == 0 && held.st_nlink > 0
        && ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
}

bool isStillAt(int fd, const std::filesystem::path& path)
{
    return isStillAt(fd, AT_FDCWD, path.c_str());
}

} // namespace zorv::platform
