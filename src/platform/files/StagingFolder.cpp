#include "platform/files/StagingFolder.h"

#include "platform/files/AccessAndOwnership.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/StagingMark.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view saveFolderPrefix = ".zorv-save-";
constexpr std::string_view sliceFolderPrefix = ".zorv-slices-";
constexpr size_t folderDigits = 16;

bool isLowerHex(std::string_view text)
{
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool isFolderName(std::string_view name, std::string_view prefix)
{
    return name.size() == prefix.size() + folderDigits && name.starts_with(prefix)
        && isLowerHex(name.substr(prefix.size()));
}

// Makes the folder just made private to the user whatever the umask or a
// default ACL took from its mode (one that took the owner's write permission
// would leave it useless), keeping a set-group-ID bit it took from its
// parent. The mode is changed only where it differs (see docs/ARCHITECTURE.md,
// "Replacing a file and keeping its rights").
bool makePrivate(int fd)
{
    struct stat made {};
    if (::fstat(fd, &made) != 0)
        return false;
    const mode_t wanted = StagingFolder::privateFolderMode | (made.st_mode & S_ISGID);
    return (made.st_mode & 07777) == wanted || ::fchmod(fd, wanted) == 0 || keepsNoModes(errno);
}

// Opens, locks, makes private and marks the folder just made at path; for
// an atomic write also makes the file in it. On failure the folder goes
// again.
StagingFolder prepare(const fs::path& path, LockedTemporary::Kind kind)
{
    StagingFolder made;
    made.folder = FileDescriptor(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!made.folder.isOpen()) {
        const int code = errno;
        // Gone already: another writer's sweep took it, still empty and not
        // yet locked, for one a killed writer left. Otherwise (out of
        // descriptors, say) the folder just made is still empty and goes
        // (rmdir leaves one that somebody put anything in meanwhile).
        made.tryAnother = code == ENOENT;
        if (!made.tryAnother)
            ::rmdir(path.c_str());
        errno = code;
        return made;
    }
    // Only a sweep can hold the new folder's lock, for as long as it takes
    // to find it empty and remove it (its name no longer refers to it then),
    // so it is waited for. A file system without locks keeps the folder
    // unlocked: no sweep can take its lock either, so it is never removed
    // as dead.
    int locked;
    do
        locked = ::flock(made.folder.get(), LOCK_EX);
    while (locked != 0 && errno == EINTR);
    const bool atomic = kind == LockedTemporary::Kind::file;
    if (!isStillAt(made.folder.get(), path)) {
        made.tryAnother = true;
    } else if (makePrivate(made.folder.get())
        && (made.mark = StagingMark::write(made.folder.get(), path.filename().string(),
                atomic ? StagingFolder::atomicFileName : ""))
               .isOpen()) {
        if (!atomic)
            return made;
        // Closed now, so that it reports a failed write-back: nothing is
        // staged later beside the atomic writer's file.
        if (made.mark.close() == 0)
            made.file = FileDescriptor(::openat(made.folder.get(), StagingFolder::atomicFileName,
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, StagingFolder::privateFileMode));
        if (made.file.isOpen())
            return made;
    }
    const int code = errno;
    made.mark.close();
    if (!made.tryAnother) {
        ::unlinkat(made.folder.get(), StagingMark::fileName, 0);
        ::rmdir(path.c_str());
    }
    made.folder.close();
    errno = code;
    return made;
}

} // namespace

StagingFolder StagingFolder::make(const fs::path& path, LockedTemporary::Kind kind)
{
    if (::mkdir(path.c_str(), privateFolderMode) != 0) {
        StagingFolder none;
        none.tryAnother = errno == EEXIST;
        return none;
    }
    if (afterMaking)
        afterMaking(path);
    return prepare(path, kind);
}

std::string StagingFolder::newName(LockedTemporary::Kind kind, std::mt19937_64& random)
{
    char digits[24];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random()));
    return std::string(kind == LockedTemporary::Kind::sliceFolder ? sliceFolderPrefix : saveFolderPrefix) + digits;
}

std::optional<LockedTemporary::Kind> StagingFolder::kindOfName(std::string_view name)
{
    if (isFolderName(name, saveFolderPrefix))
        return LockedTemporary::Kind::saveFolder;
    if (isFolderName(name, sliceFolderPrefix))
        return LockedTemporary::Kind::sliceFolder;
    return std::nullopt;
}

} // namespace zorv::platform
