#pragma once

// Folders that every user may write in (as /tmp), links that other users
// leave there, and what the kernel makes of them.

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv::test {

// Two users this process is not (neither is root, nor the usual first
// users of a machine); they need no account.
inline constexpr uid_t firstOtherUser = 61001;
inline constexpr uid_t secondOtherUser = 61002;

inline constexpr const char* needsChownToMakeOtherUsersLinks =
    "a link or folder of another user can only be made by root (CAP_CHOWN): an ordinary user's files all carry "
    "its own uid";

// Makes folder with mode (a sticky folder anybody may write in: 01777) and
// gives it to owner. False, with errno set, when this process may not.
inline bool makeFolderOf(const std::filesystem::path& folder, uid_t owner, mode_t mode = 01777)
{
    std::filesystem::create_directory(folder);
    return ::chmod(folder.c_str(), mode) == 0 && ::lchown(folder.c_str(), owner, owner) == 0;
}

// Gives the link itself, not what it names, to user.
inline bool giveLink(const std::filesystem::path& link, uid_t user)
{
    return ::lchown(link.c_str(), user, user) == 0;
}

// The kernel's own verdict on a path that leads through links, where it
// protects links in shared folders (fs.protected_symlinks = 1): the error
// opening it for writing gives (EACCES for a link it refuses to follow), 0
// when it opens. Nothing while that protection is off, as the kernel then
// follows every link.
inline std::optional<int> kernelOpenError(const std::filesystem::path& path)
{
    std::ifstream setting("/proc/sys/fs/protected_symlinks");
    int protectedLinks = 0;
    if (!(setting >> protectedLinks) || protectedLinks != 1)
        return std::nullopt;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    return errno;
}

} // namespace zorv::test
