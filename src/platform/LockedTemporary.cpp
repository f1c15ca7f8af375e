#include "platform/LockedTemporary.h"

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

constexpr std::string_view fileMark = ".tmp-";
constexpr std::string_view saveFolderPrefix = ".zorv-save-";
constexpr std::string_view sliceFolderPrefix = ".zorv-slices-";
constexpr size_t fileDigits = 12;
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

// Which kind of temporary a name is the shape of, if any. Cheap enough to
// run on every name of a large folder.
std::optional<LockedTemporary::Kind> kindOfName(std::string_view name)
{
    if (name.empty() || name[0] != '.')
        return std::nullopt;
    if (isFolderName(name, saveFolderPrefix))
        return LockedTemporary::Kind::saveFolder;
    if (isFolderName(name, sliceFolderPrefix))
        return LockedTemporary::Kind::sliceFolder;
    // "." NAME ".tmp-" digits, NAME not empty.
    const size_t tail = fileMark.size() + fileDigits;
    if (name.size() > 1 + tail && name.substr(name.size() - tail, fileMark.size()) == fileMark
        && isLowerHex(name.substr(name.size() - fileDigits)))
        return LockedTemporary::Kind::file;
    return std::nullopt;
}

std::string newName(LockedTemporary::Kind kind, const std::string& fileName, std::mt19937_64& random)
{
    char digits[24];
    if (kind == LockedTemporary::Kind::file) {
        std::snprintf(digits, sizeof digits, "%012llx", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
        return "." + fileName + std::string(fileMark) + digits;
    }
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random()));
    return std::string(kind == LockedTemporary::Kind::saveFolder ? saveFolderPrefix : sliceFolderPrefix) + digits;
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

// Whether the locked fd is still the entry at path: a sweep that took the
// lock first may have removed it in between.
bool isStillNamed(int fd, const fs::path& path)
{
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::lstat(path.c_str(), &named) == 0
        && sameFile(held, named);
}

void removeIfDead(int folder, const fs::path& folderPath, const std::string& name, LockedTemporary::Kind kind)
{
    const bool isFolder = kind != LockedTemporary::Kind::file;
    struct stat seen {};
    if (::fstatat(folder, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0
        || !(isFolder ? S_ISDIR(seen.st_mode) : S_ISREG(seen.st_mode)) || seen.st_uid != ::geteuid())
        return;
    const int fd = ::openat(folder, name.c_str(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (isFolder ? O_DIRECTORY : 0));
    if (fd < 0)
        return;
    struct stat locked {}, named {};
    // Removed only under its lock, and only when the name still refers to
    // what was locked, so a writer that made the name a moment ago and is
    // about to lock it either finds it gone and takes a new name, or keeps it.
    if (lockNow(fd) == 0 && ::fstat(fd, &locked) == 0 && sameFile(seen, locked)
        && ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(locked, named)) {
        if (isFolder) {
            std::error_code ignored;
            fs::remove_all(folderPath / name, ignored);
        } else {
            ::unlinkat(folder, name.c_str(), 0);
        }
    }
    ::close(fd);
}

constexpr int sweptAway = -2;
constexpr mode_t privateFileMode = 0600;
constexpr mode_t privateFolderMode = 0700;

// Opens a folder just made, to lock it, and makes it the user's alone
// whatever the umask took from its mode (one that took the owner's write
// permission would leave it useless). A sweep may have removed it already
// (sweptAway); on any other failure the folder goes again.
int openMadeFolder(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && ::fchmod(fd, privateFolderMode) == 0)
        return fd;
    if (fd < 0 && errno == ENOENT)
        return sweptAway;
    const int code = errno;
    if (fd >= 0)
        ::close(fd);
    ::rmdir(path.c_str());
    errno = code;
    return -1;
}

// Makes a new file (open for writing) or folder at path and returns its
// descriptor: -1 with errno set when it cannot (EEXIST: the name is taken).
// Both are private to the user from the start, so that nobody else can open
// any of what is written until it takes its final mode (a descriptor opened
// before a chmod would keep reading).
int makeNamed(const fs::path& path, LockedTemporary::Kind kind)
{
    if (kind == LockedTemporary::Kind::file)
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, privateFileMode);
    return ::mkdir(path.c_str(), privateFolderMode) == 0 ? openMadeFolder(path) : -1;
}

// Removes the temporaries in folder whose writers died.
void removeDeadTemporaries(const fs::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return;
    }
    std::vector<std::pair<std::string, LockedTemporary::Kind>> found;
    while (const dirent* entry = ::readdir(listing))
        if (const auto kind = kindOfName(entry->d_name))
            found.emplace_back(entry->d_name, *kind);
    for (const auto& [name, kind] : found)
        removeIfDead(::dirfd(listing), folder.empty() ? fs::path(".") : folder, name, kind);
    ::closedir(listing);
}

} // namespace

std::optional<LockedTemporary> LockedTemporary::fileFor(const fs::path& destination, std::error_code& error)
{
    return make(destination.parent_path(), Kind::file, destination.filename().string(), error);
}

std::optional<LockedTemporary> LockedTemporary::folderIn(const fs::path& folder, Kind kind, std::error_code& error)
{
    return make(folder, kind, {}, error);
}

std::optional<LockedTemporary> LockedTemporary::make(const fs::path& folder, Kind kind, const std::string& fileName,
    std::error_code& error)
{
    removeDeadTemporaries(folder);
    std::random_device seed;
    std::mt19937_64 random((uint64_t(seed()) << 32) ^ seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path path = folder / newName(kind, fileName, random);
        const int fd = makeNamed(path, kind);
        if (fd == sweptAway || (fd < 0 && errno == EEXIST))
            continue;
        if (fd < 0) {
            error = std::error_code(errno, std::generic_category());
            return std::nullopt;
        }
        // A file system without locks keeps the temporary unlocked: no sweep
        // can take its lock either, so it is never removed as dead.
        const bool locked = lockNow(fd) == 0;
        if ((locked || errno != EWOULDBLOCK) && isStillNamed(fd, path))
            return LockedTemporary(path, fd);
        // A sweep holds it, or has removed it: it is the sweep's to remove.
        ::close(fd);
    }
    error = std::make_error_code(std::errc::file_exists);
    return std::nullopt;
}

LockedTemporary::~LockedTemporary()
{
    if (fd_ >= 0)
        ::close(fd_);
}

LockedTemporary::LockedTemporary(LockedTemporary&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1))
{
}

LockedTemporary& LockedTemporary::operator=(LockedTemporary&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

} // namespace zorv::platform
