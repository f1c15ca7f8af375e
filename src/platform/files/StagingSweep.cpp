#include "platform/files/StagingSweep.h"

#include "platform/files/FileDescriptor.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/FolderEntries.h"
#include "platform/files/StagingFolder.h"
#include "platform/files/StagingMark.h"

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv::platform {

namespace fs = std::filesystem;

namespace {

using Kind = LockedTemporary::Kind;

// Takes the exclusive lock without waiting. EWOULDBLOCK when somebody holds
// it; other errors when the file system has no locks.
int lockNow(int fd)
{
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result;
}

int openFolderAt(int folder, const char* name)
{
    return ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// What an entry of a staging folder is to the sweep.
enum class Entry { mark, staged, writersFolder, other };

Entry entryKind(int fd, const std::string& name, Kind kind, const StagingMark& mark)
{
    struct stat entry {};
    if (name == StagingMark::fileName)
        return Entry::mark;
    if (!mark.written || ::fstatat(fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return Entry::other;
    if (S_ISREG(entry.st_mode) && mark.staged.contains(name))
        return Entry::staged;
    // A slice's own writer stages it in a save folder of its own there, of
    // the slice folder's owner.
    struct stat self {};
    if (S_ISDIR(entry.st_mode) && kind == Kind::sliceFolder && ::fstat(fd, &self) == 0
        && entry.st_uid == self.st_uid && StagingFolder::kindOfName(name) == Kind::saveFolder)
        return Entry::writersFolder;
    return Entry::other;
}

bool holdsOnlyStaged(int fd, const std::string& name, Kind kind);

// Whether the save folder name in the open folder holds only what its
// writer staged (see below).
bool isDeadWritersFolder(int fd, const std::string& name)
{
    const FileDescriptor inner(openFolderAt(fd, name.c_str()));
    return inner.isOpen() && holdsOnlyStaged(inner.get(), name, Kind::saveFolder);
}

// Whether the open staging folder of kind, found as name, holds nothing but
// its mark and the files the mark lists (in a slice folder, the save folders
// of the slices' writers too, each likewise), or nothing but a mark that
// was never written whole.
bool holdsOnlyStaged(int fd, const std::string& name, Kind kind)
{
    const std::optional<StagingMark> mark = StagingMark::read(fd, name);
    if (!mark)
        return false;
    for (const std::string& entryName : entriesOf(fd)) {
        const Entry entry = entryKind(fd, entryName, kind, *mark);
        if (entry == Entry::other || (entry == Entry::writersFolder && !isDeadWritersFolder(fd, entryName)))
            return false;
    }
    return true;
}

// Removes from the open staging folder of kind, found as name, the files its
// mark lists and the save folders of the slices' writers that hold only
// theirs, then the mark; anything else stays.
void removeStaged(int fd, const std::string& name, Kind kind)
{
    const std::optional<StagingMark> mark = StagingMark::read(fd, name);
    if (!mark)
        return;
    for (const std::string& entryName : entriesOf(fd)) {
        const Entry entry = entryKind(fd, entryName, kind, *mark);
        if (entry == Entry::staged) {
            ::unlinkat(fd, entryName.c_str(), 0);
        } else if (entry == Entry::writersFolder && isDeadWritersFolder(fd, entryName)) {
            const FileDescriptor inner(openFolderAt(fd, entryName.c_str()));
            if (inner.isOpen())
                removeStaged(inner.get(), entryName, Kind::saveFolder);
            ::unlinkat(fd, entryName.c_str(), AT_REMOVEDIR);
        }
    }
    ::unlinkat(fd, StagingMark::fileName, 0);
}

// Removes the staging folder name in folder when its writer died: only a
// folder of this user (shown as owned by owner) whose lock this process
// takes, and only when it holds nothing but what its writers staged, or
// nothing but a mark that was never written whole (its writer died before
// the mark was written, or a power cut came before it reached the disk).
// Whatever appears in it meanwhile keeps it.
void removeIfDead(int folder, const std::string& name, Kind kind, uid_t owner)
{
    struct stat seen {};
    if (::fstatat(folder, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(seen.st_mode)
        || seen.st_uid != owner)
        return;
    const FileDescriptor fd(openFolderAt(folder, name.c_str()));
    if (!fd.isOpen())
        return;
    // Removed only under its lock, and only when the name still refers to
    // what was locked.
    if (lockNow(fd.get()) == 0 && isStillAt(fd.get(), folder, name.c_str()) && holdsOnlyStaged(fd.get(), name, kind)) {
        removeStaged(fd.get(), name, kind);
        ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
}

} // namespace

void StagingSweep::removeDeadIn(const fs::path& folder, uid_t owner)
{
    const FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen())
        return;
    std::vector<std::pair<std::string, Kind>> found;
    for (std::string& name : entriesOf(fd.get()))
        if (const auto kind = StagingFolder::kindOfName(name))
            found.emplace_back(std::move(name), *kind);
    for (const auto& [name, kind] : found)
        removeIfDead(fd.get(), name, kind, owner);
}

} // namespace zorv::platform
