#include "platform/files/LockedTemporary.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/FileMetadata.h"

#include <cerrno>
#include <cstdio>
#include <random>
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
constexpr std::string_view audioFilePrefix = "audio.";
constexpr mode_t privateFileMode = 0600;
constexpr mode_t privateFolderMode = 0700;

// What the mark of a staging folder holds: the folder's own inode.
std::string markText(ino_t folder)
{
    return "Zorv Audio Editor staging folder " + std::to_string(folder) + "\n";
}

bool isLowerHex(std::string_view text)
{
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool isDigits(std::string_view text)
{
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return !text.empty();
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

// The extension of a waiting slice's name ("wav" of "1.wav"), as the slice
// export names one: its number counted from 1 ("01" is none), a dot, and
// the part of the slice's own name after its last dot (empty for none).
// Nothing for any other name.
std::optional<std::string_view> sliceExtension(std::string_view name)
{
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos || !isDigits(name.substr(0, dot)) || name.front() == '0')
        return std::nullopt;
    const std::string_view extension = name.substr(dot + 1);
    if (extension.find('.') != std::string_view::npos)
        return std::nullopt;
    return extension;
}

// The one extension of the waiting slices among a slice folder's names: an
// export gives all its slices the same. Nothing when they differ (so that
// "1.wav" beside a person's "2023.txt" counts neither) or there are none.
std::optional<std::string_view> sharedSliceExtension(const std::vector<std::string>& names)
{
    std::optional<std::string_view> shared;
    for (const std::string& name : names) {
        const auto extension = sliceExtension(name);
        if (extension && shared && *extension != *shared)
            return std::nullopt;
        if (extension)
            shared = extension;
    }
    return shared;
}

// Whether a file of that name in a folder of that kind is one its writer
// puts there: the file being saved, or a waiting slice ("1.wav") with the
// extension all the folder's slices share.
bool isWrittenFileName(std::string_view name, LockedTemporary::Kind kind,
    const std::optional<std::string_view>& slicesExtension)
{
    if (kind == LockedTemporary::Kind::sliceFolder)
        return slicesExtension && sliceExtension(name) == slicesExtension;
    return name == atomicFileName || (name.starts_with(audioFilePrefix) && name.size() > audioFilePrefix.size());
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

// Whether the open folder carries this program's mark.
bool hasMark(int fd)
{
    struct stat self {}, mark {};
    if (::fstat(fd, &self) != 0)
        return false;
    const int file = ::openat(fd, markName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return false;
    const std::string expected = markText(self.st_ino);
    std::string held(expected.size() + 1, '\0');
    const bool regular = ::fstat(file, &mark) == 0 && S_ISREG(mark.st_mode);
    const ssize_t length = regular ? ::read(file, held.data(), held.size()) : -1;
    ::close(file);
    return length >= 0 && held.substr(0, size_t(length)) == expected;
}

// Whether the open staging folder of kind holds its mark and nothing but
// what its writers put there (in a slice folder, the save folders of the
// slices' writers too, each likewise). With remove set, removes those
// entries, the mark last, and leaves anything else.
bool writersOnly(int fd, LockedTemporary::Kind kind, bool remove)
{
    if (!hasMark(fd))
        return false;
    const std::vector<std::string> names = entriesOf(fd);
    const std::optional<std::string_view> slicesExtension = sharedSliceExtension(names);
    for (const std::string& name : names) {
        struct stat entry {};
        if (name == markName || ::fstatat(fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        bool ours = S_ISREG(entry.st_mode) && isWrittenFileName(name, kind, slicesExtension);
        if (!ours && S_ISDIR(entry.st_mode) && kind == LockedTemporary::Kind::sliceFolder
            && entry.st_uid == ::geteuid() && isFolderName(name, saveFolderPrefix)) {
            const int inner = openFolderAt(fd, name.c_str());
            ours = inner >= 0 && writersOnly(inner, LockedTemporary::Kind::saveFolder, remove);
            if (inner >= 0)
                ::close(inner);
            if (ours && remove)
                ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
        } else if (ours && remove) {
            ::unlinkat(fd, name.c_str(), 0);
        }
        if (!ours && !remove)
            return false;
    }
    if (remove)
        ::unlinkat(fd, markName, 0);
    return true;
}

// Removes the staging folder name in folder when its writer died: only a
// folder of this user whose lock this process takes, and only when it holds
// nothing but what the writers put there. Whatever appears in it meanwhile
// keeps it.
void removeIfDead(int folder, const std::string& name, LockedTemporary::Kind kind)
{
    struct stat seen {};
    if (::fstatat(folder, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(seen.st_mode)
        || seen.st_uid != ::geteuid())
        return;
    const int fd = openFolderAt(folder, name.c_str());
    if (fd < 0)
        return;
    // Removed only under its lock, and only when the name still refers to
    // what was locked.
    if (lockNow(fd) == 0 && isStillNamed(fd, folder, name.c_str()) && writersOnly(fd, kind, false)) {
        writersOnly(fd, kind, true);
        ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
    ::close(fd);
}

// Removes the temporaries in folder whose writers died.
void removeDeadTemporaries(const fs::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    std::vector<std::pair<std::string, LockedTemporary::Kind>> found;
    for (std::string& name : entriesOf(fd))
        if (const auto kind = kindOfName(name))
            found.emplace_back(std::move(name), *kind);
    for (const auto& [name, kind] : found)
        removeIfDead(fd, name, kind);
    ::close(fd);
}

// Writes the mark into the folder just made.
bool markFolder(int fd)
{
    struct stat self {};
    if (::fstat(fd, &self) != 0)
        return false;
    const int mark = ::openat(fd, markName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateFileMode);
    if (mark < 0)
        return false;
    const bool written = writeAll(mark, markText(self.st_ino));
    const int code = errno;
    const bool closed = ::close(mark) == 0;
    if (!written)
        errno = code;
    return written && closed;
}

// Makes the folder just made private to the user whatever the umask or a
// default ACL took from its mode (one that took the owner's write permission
// would leave it useless). A set-group-ID bit it took from its parent stays,
// so that what is made in it gets the group a file made beside it gets;
// still private. The mode is changed only where it differs: for a user
// outside the group the kernel drops that bit with the change, and the
// metadata step then names that as the reason a new file cannot have the
// folder's group. A file system that keeps no modes leaves the folder as it
// gives it, as it leaves every file there.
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
    int folder = -1;
    int file = -1;
    // Not prepared: another name is to be tried (the name no longer refers
    // to the folder made), or errno says why.
    bool tryAnother = false;
};

// Opens, locks, makes private and marks the folder just made at path; for
// an atomic write also makes the file in it. On failure the folder goes
// again.
Prepared prepareFolder(const fs::path& path, LockedTemporary::Kind kind)
{
    Prepared made;
    made.folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (made.folder < 0) {
        // Out of descriptors, say: the folder just made is still empty and
        // goes (rmdir leaves one that somebody put anything in meanwhile).
        const int code = errno;
        ::rmdir(path.c_str());
        errno = code;
        return made;
    }
    // Only a sweep can hold the new folder's lock, for as long as it takes
    // to find it unmarked, so it is waited for. A file system without locks
    // keeps the folder unlocked: no sweep can take its lock either, so it is
    // never removed as dead.
    int locked;
    do
        locked = ::flock(made.folder, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (!isStillNamed(made.folder, AT_FDCWD, path.c_str())) {
        made.tryAnother = true;
    } else if (makePrivate(made.folder) && markFolder(made.folder)) {
        if (kind != LockedTemporary::Kind::file)
            return made;
        made.file = ::openat(made.folder, atomicFileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
            privateFileMode);
        if (made.file >= 0)
            return made;
    }
    const int code = errno;
    if (!made.tryAnother) {
        ::unlinkat(made.folder, markName, 0);
        ::rmdir(path.c_str());
    }
    ::close(made.folder);
    made.folder = -1;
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
    removeDeadTemporaries(folder);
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
        const Prepared made = prepareFolder(path, kind);
        if (made.folder >= 0)
            return LockedTemporary(path, made.folder, made.file >= 0 ? path / atomicFileName : path, made.file);
        if (!made.tryAnother) {
            error = std::error_code(errno, std::generic_category());
            return std::nullopt;
        }
    }
    error = std::make_error_code(std::errc::file_exists);
    return std::nullopt;
}

void LockedTemporary::release()
{
    if (file_ >= 0)
        ::close(file_);
    if (folder_ >= 0) {
        if (isStillNamed(folder_, AT_FDCWD, folderPath_.c_str())) {
            std::error_code ignored;
            fs::remove_all(folderPath_, ignored);
        }
        ::close(folder_);
    }
    file_ = folder_ = -1;
}

LockedTemporary::~LockedTemporary()
{
    release();
}

LockedTemporary::LockedTemporary(LockedTemporary&& other) noexcept
    : folderPath_(std::move(other.folderPath_)), path_(std::move(other.path_)),
      folder_(std::exchange(other.folder_, -1)), file_(std::exchange(other.file_, -1))
{
}

LockedTemporary& LockedTemporary::operator=(LockedTemporary&& other) noexcept
{
    if (this != &other) {
        release();
        folderPath_ = std::move(other.folderPath_);
        path_ = std::move(other.path_);
        folder_ = std::exchange(other.folder_, -1);
        file_ = std::exchange(other.file_, -1);
    }
    return *this;
}

} // namespace zorv::platform
