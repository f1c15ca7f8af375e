#include "platform/files/LockedTemporary.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/FolderEntries.h"
#include "platform/files/StagingFolder.h"
#include "platform/files/StagingMark.h"
#include "platform/files/StagingSweep.h"

#include <cerrno>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv::platform {

namespace fs = std::filesystem;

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
    StagingSweep::removeDeadIn(folder, ::geteuid());
    std::random_device seed;
    std::mt19937_64 random((uint64_t(seed()) << 32) ^ seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path path = folder / StagingFolder::newName(kind, random);
        StagingFolder made = StagingFolder::make(path, kind);
        if (made.folder.isOpen()) {
            // A file system that shows this user's entries as somebody
            // else's (FAT through FUSE, as its mount's owner's) shows the
            // folders this user's dead writers left so too.
            struct stat own {};
            if (::fstat(made.folder.get(), &own) == 0 && own.st_uid != ::geteuid())
                StagingSweep::removeDeadIn(folder, own.st_uid);
            const fs::path file = made.file.isOpen() ? path / StagingFolder::atomicFileName : path;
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
    if (!StagingMark::isStageable(name)) {
        error = std::make_error_code(std::errc::invalid_argument);
        return std::nullopt;
    }
    // On disk before the file it lists is made.
    if (!mark_.isOpen() || !writeAll(mark_.get(), StagingMark::entry(name)) || ::fsync(mark_.get()) != 0) {
        error = std::error_code(mark_.isOpen() ? errno : EBADF, std::generic_category());
        return std::nullopt;
    }
    return folderPath_ / name;
}

namespace {

// Removes the open folder, made as name, with what is still in it, wherever
// it is now: the folder it was made in may have been moved or renamed
// meanwhile, and its new place would keep it. Its parent is found from the
// folder itself. A folder that no longer has its name there stays.
void removeHeldFolder(int fd, const std::string& name)
{
    const FileDescriptor parent(::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent.isOpen() || !isStillAt(fd, parent.get(), name.c_str()))
        return;
    removeEverythingIn(fd);
    ::unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR);
}

} // namespace

void LockedTemporary::release()
{
    file_.close();
    mark_.close();
    if (folder_.isOpen())
        removeHeldFolder(folder_.get(), folderPath_.filename().string());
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
