#include "platform/files/LockedTemporary.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/AccessAndOwnership.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <dirent.h>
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
constexpr const char* markName = ".zorv-staging";
constexpr const char* atomicFileName = "contents";
constexpr mode_t privateFileMode = 0600;
constexpr mode_t privateFolderMode = 0700;

// What the mark of a staging folder begins with: the folder's own name,
// which lasts where its inode does not (FAT through FUSE numbers inodes
// anew at each mount, and whenever the kernel drops one from its cache).
std::string markText(std::string_view folderName)
{
    return "Zorv Audio Editor staging folder " + std::string(folderName) + "\n";
}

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

// Which kind of staging folder a name is the shape of, if any. Cheap enough
// to run on every name of a large folder.
std::optional<LockedTemporary::Kind> kindOfName(std::string_view name)
{
    if (isFolderName(name, saveFolderPrefix))
        return LockedTemporary::Kind::saveFolder;
    if (isFolderName(name, sliceFolderPrefix))
        return LockedTemporary::Kind::sliceFolder;
    return std::nullopt;
}

// Whether a writer may stage a file of that name: one name in the folder,
// never the mark.
bool isStageableName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name != markName
        && name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string newName(LockedTemporary::Kind kind, std::mt19937_64& random)
{
    char digits[24];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random()));
    return std::string(kind == LockedTemporary::Kind::sliceFolder ? sliceFolderPrefix : saveFolderPrefix) + digits;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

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

// Whether the open folder fd is still the entry name in folder (a folder
// descriptor, AT_FDCWD for a path).
bool isStillNamed(int fd, int folder, const char* name)
{
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && held.st_nlink > 0
        && ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(held, named);
}

int openFolderAt(int folder, const char* name)
{
    return ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// The names in an open folder, "." and ".." left out.
std::vector<std::string> entriesOf(int fd)
{
    std::vector<std::string> names;
    const int copy = ::dup(fd);
    DIR* listing = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!listing) {
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing))
        if (std::string_view name = entry->d_name; name != "." && name != "..")
            names.emplace_back(name);
    ::closedir(listing);
    return names;
}

// What a staging folder's mark says of it: the names its writers staged
// there, or, where it is missing or empty, that its writer died before the
// mark was on disk (so nothing was staged, and nothing but the empty mark
// may be there).
struct Mark {
    bool written = false;
    std::set<std::string> staged;
};

// What the mark of the open folder, found in its parent as name, says; nothing
// when it is no mark of this program's. A mark is its first line (naming the
// folder), then each name its writers staged, closed by a NUL byte (a name
// can hold any other byte).
std::optional<Mark> markOf(int fd, std::string_view name)
{
    constexpr size_t longestMark = 1 << 20;
    struct stat mark {};
    const FileDescriptor file(::openat(fd, markName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen())
        return errno == ENOENT ? std::optional<Mark>(Mark{}) : std::nullopt;
    if (::fstat(file.get(), &mark) != 0 || !S_ISREG(mark.st_mode))
        return std::nullopt;
    std::string held;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || held.size() + size_t(got) > longestMark) {
            if (got != 0)
                return std::nullopt;
            break;
        }
        held.append(chunk, size_t(got));
    }
    const std::string expected = markText(name);
    // Empty, or only the start of its first line: its writer was killed, or
    // the power cut, before the mark was whole on disk, so it staged nothing.
    if (held.size() < expected.size() && expected.starts_with(held))
        return Mark{};
    if (!held.starts_with(expected))
        return std::nullopt;
    Mark read{true, {}};
    for (size_t from = expected.size(); from < held.size();) {
        const size_t end = held.find('\0', from);
        const std::string_view entry = std::string_view(held).substr(from, end == std::string::npos ? end : end - from);
        if (!isStageableName(entry))
            return std::nullopt;
        // A last name cut short was being listed when its writer was
        // killed, before it made that file: it staged nothing under it.
        if (end == std::string::npos)
            break;
        read.staged.emplace(entry);
        from = end + 1;
    }
    return read;
}

// What an entry of a staging folder is to the sweep.
enum class Entry { mark, staged, writersFolder, other };

Entry entryKind(int fd, const std::string& name, LockedTemporary::Kind kind, const Mark& mark)
{
    struct stat entry {};
    if (name == markName)
        return Entry::mark;
    if (!mark.written || ::fstatat(fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return Entry::other;
    if (S_ISREG(entry.st_mode) && mark.staged.contains(name))
        return Entry::staged;
    // A slice's own writer stages it in a save folder of its own there, of
    // the slice folder's owner.
    struct stat self {};
    if (S_ISDIR(entry.st_mode) && kind == LockedTemporary::Kind::sliceFolder && ::fstat(fd, &self) == 0
        && entry.st_uid == self.st_uid && isFolderName(name, saveFolderPrefix))
        return Entry::writersFolder;
    return Entry::other;
}

bool holdsOnlyStaged(int fd, const std::string& name, LockedTemporary::Kind kind);

// Whether the save folder name in the open folder holds only what its
// writer staged (see below).
bool isDeadWritersFolder(int fd, const std::string& name)
{
    const FileDescriptor inner(openFolderAt(fd, name.c_str()));
    return inner.isOpen() && holdsOnlyStaged(inner.get(), name, LockedTemporary::Kind::saveFolder);
}

// Whether the open staging folder of kind, found as name, holds nothing but
// its mark and the files the mark lists (in a slice folder, the save folders
// of the slices' writers too, each likewise), or nothing but a missing or
// empty mark.
bool holdsOnlyStaged(int fd, const std::string& name, LockedTemporary::Kind kind)
{
    const std::optional<Mark> mark = markOf(fd, name);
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
void removeStaged(int fd, const std::string& name, LockedTemporary::Kind kind)
{
    const std::optional<Mark> mark = markOf(fd, name);
    if (!mark)
        return;
    for (const std::string& entryName : entriesOf(fd)) {
        const Entry entry = entryKind(fd, entryName, kind, *mark);
        if (entry == Entry::staged) {
            ::unlinkat(fd, entryName.c_str(), 0);
        } else if (entry == Entry::writersFolder && isDeadWritersFolder(fd, entryName)) {
            const FileDescriptor inner(openFolderAt(fd, entryName.c_str()));
            if (inner.isOpen())
                removeStaged(inner.get(), entryName, LockedTemporary::Kind::saveFolder);
            ::unlinkat(fd, entryName.c_str(), AT_REMOVEDIR);
        }
    }
    ::unlinkat(fd, markName, 0);
}

// Removes the staging folder name in folder when its writer died: only a
// folder of this user (shown as owned by owner) whose lock this process
// takes, and only when it holds nothing but what its writers staged, or
// nothing but a missing or empty mark (its writer died before the mark was
// written, or a power cut came before it reached the disk). Whatever appears
// in it meanwhile keeps it.
void removeIfDead(int folder, const std::string& name, LockedTemporary::Kind kind, uid_t owner)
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
    if (lockNow(fd.get()) == 0 && isStillNamed(fd.get(), folder, name.c_str())
        && holdsOnlyStaged(fd.get(), name, kind)) {
        removeStaged(fd.get(), name, kind);
        ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
}

// Removes the temporaries in folder whose writers died, of this user shown
// as owned by owner.
void removeDeadTemporaries(const fs::path& folder, uid_t owner)
{
    const FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen())
        return;
    std::vector<std::pair<std::string, LockedTemporary::Kind>> found;
    for (std::string& name : entriesOf(fd.get()))
        if (const auto kind = kindOfName(name))
            found.emplace_back(std::move(name), *kind);
    for (const auto& [name, kind] : found)
        removeIfDead(fd.get(), name, kind, owner);
}

// A staged name as its folder's mark lists it.
std::string markEntry(std::string_view name)
{
    std::string entry(name);
    entry.push_back('\0');
    return entry;
}

// Writes the mark into the folder just made, named name, listing staged (a
// name or none), and answers it still open for the names staged later: FAT
// through FUSE refuses to open a file it holds for writing again. The mark
// and its entry in the folder are on disk before it answers, so that after
// a power cut no file staged there is found without its mark. Not open, with
// errno set, on failure.
FileDescriptor markFolder(int fd, std::string_view name, std::string_view staged)
{
    FileDescriptor mark(::openat(fd, markName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateFileMode));
    const std::string text = markText(name) + (staged.empty() ? "" : markEntry(staged));
    if (mark.isOpen() && (!writeAll(mark.get(), text) || ::fsync(mark.get()) != 0)) {
        const int code = errno;
        mark.close();
        errno = code;
    }
    // Its entry in the folder too; unchecked, as the flush of a replaced
    // file's folder is (FileReplacement).
    if (mark.isOpen())
        ::fsync(fd);
    return mark;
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
    const mode_t wanted = privateFolderMode | (made.st_mode & S_ISGID);
    return (made.st_mode & 07777) == wanted || ::fchmod(fd, wanted) == 0 || keepsNoModes(errno);
}

// What became of a folder just made.
struct Prepared {
    FileDescriptor folder;
    FileDescriptor mark; // a folder's, open for the names staged later
    FileDescriptor file;
    // Not prepared: another name is to be tried (the folder made went, or
    // its name no longer refers to it), or errno says why.
    bool tryAnother = false;
};

// Opens, locks, makes private and marks the folder just made at path; for
// an atomic write also makes the file in it. On failure the folder goes
// again.
Prepared prepareFolder(const fs::path& path, LockedTemporary::Kind kind)
{
    Prepared made;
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
    if (!isStillNamed(made.folder.get(), AT_FDCWD, path.c_str())) {
        made.tryAnother = true;
    } else if (makePrivate(made.folder.get())
        && (made.mark = markFolder(made.folder.get(), path.filename().string(), atomic ? atomicFileName : ""))
               .isOpen()) {
        if (!atomic)
            return made;
        // Closed now, so that it reports a failed write-back: nothing is
        // staged later beside the atomic writer's file.
        if (made.mark.close() == 0)
            made.file = FileDescriptor(::openat(made.folder.get(), atomicFileName,
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateFileMode));
        if (made.file.isOpen())
            return made;
    }
    const int code = errno;
    made.mark.close();
    if (!made.tryAnother) {
        ::unlinkat(made.folder.get(), markName, 0);
        ::rmdir(path.c_str());
    }
    made.folder.close();
    errno = code;
    return made;
}

} // namespace

std::optional<LockedTemporary> LockedTemporary::fileFor(const fs::path& destination, std::error_code& error)
{
    return make(destination.parent_path(), Kind::file, error);
}

std::optional<LockedTemporary> LockedTemporary::folderIn(const fs::path& folder, Kind kind, std::error_code& error)
{
    return make(folder, kind, error);
}

std::optional<LockedTemporary> LockedTemporary::make(const fs::path& folder, Kind kind, std::error_code& error)
{
    removeDeadTemporaries(folder, ::geteuid());
    std::random_device seed;
    std::mt19937_64 random((uint64_t(seed()) << 32) ^ seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path path = folder / newName(kind, random);
        if (::mkdir(path.c_str(), privateFolderMode) != 0) {
            if (errno == EEXIST)
                continue;
            error = std::error_code(errno, std::generic_category());
            return std::nullopt;
        }
        Prepared made = prepareFolder(path, kind);
        if (made.folder.isOpen()) {
            // A file system that shows this user's entries as somebody
            // else's (FAT through FUSE, as its mount's owner's) shows the
            // folders this user's dead writers left so too.
            struct stat own {};
            if (::fstat(made.folder.get(), &own) == 0 && own.st_uid != ::geteuid())
                removeDeadTemporaries(folder, own.st_uid);
            const fs::path file = made.file.isOpen() ? path / atomicFileName : path;
            return LockedTemporary(path, std::move(made.folder), std::move(made.mark), file, std::move(made.file));
        }
        if (!made.tryAnother) {
            error = std::error_code(errno, std::generic_category());
            return std::nullopt;
        }
    }
    error = std::make_error_code(std::errc::file_exists);
    return std::nullopt;
}

std::optional<fs::path> LockedTemporary::stage(const std::string& name, std::error_code& error)
{
    if (!isStageableName(name)) {
        error = std::make_error_code(std::errc::invalid_argument);
        return std::nullopt;
    }
    // On disk before the file it lists is made.
    if (!mark_.isOpen() || !writeAll(mark_.get(), markEntry(name)) || ::fsync(mark_.get()) != 0) {
        error = std::error_code(mark_.isOpen() ? errno : EBADF, std::generic_category());
        return std::nullopt;
    }
    return folderPath_ / name;
}

void LockedTemporary::release()
{
    file_.close();
    mark_.close();
    if (folder_.isOpen() && isStillNamed(folder_.get(), AT_FDCWD, folderPath_.c_str())) {
        std::error_code ignored;
        fs::remove_all(folderPath_, ignored);
    }
    folder_.close();
}

LockedTemporary::~LockedTemporary()
{
    release();
}

LockedTemporary& LockedTemporary::operator=(LockedTemporary&& other) noexcept
{
    if (this != &other) {
        release();
        folderPath_ = std::move(other.folderPath_);
        path_ = std::move(other.path_);
        folder_ = std::move(other.folder_);
        mark_ = std::move(other.mark_);
        file_ = std::move(other.file_);
    }
    return *this;
}

} // namespace zorv::platform
