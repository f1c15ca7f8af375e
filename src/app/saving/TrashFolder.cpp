#include "app/saving/TrashFolder.h"

#include "platform/files/KeptRights.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv {

namespace fs = std::filesystem;
using platform::FileDescriptor;

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

std::string quoted(const fs::path& path)
{
    return "“" + path.string() + "”";
}

FileDescriptor duplicate(int fd)
{
    return FileDescriptor(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
}

// The folder itself when it can be opened, else the nearest one above it.
FileDescriptor nearestOpen(fs::path folder)
{
    for (;;) {
        FileDescriptor fd(::open(folder.c_str(), folderFlags));
        if (fd.isOpen() || folder.empty() || folder == folder.parent_path())
            return fd;
        folder = folder.parent_path();
    }
}

// A folder of a volume's Trash: open when it is one the person may use or,
// not made yet, the folder it would be made in; else why not.
struct Opened {
    FileDescriptor fd;
    bool exists = false;
    std::string whyNot;
};

// Why the entry `name` in `parent` that could not be opened as a folder
// without following a link is none the person may use.
std::string whyNotOpened(int parent, const std::string& name, const fs::path& shown, int error)
{
    struct stat entry {};
    if (::fstatat(parent, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(entry.st_mode))
            return quoted(shown) + " is a link";
        if (!S_ISDIR(entry.st_mode))
            return quoted(shown) + " is not a folder";
    }
    return quoted(shown) + " cannot be opened: " + std::generic_category().message(error);
}

// The folder `name` in `parent` (`shown` to the person) when it is a folder
// of the person's own and no link. A missing one is made private to the
// person, or without `make` stands as the parent where one can be made
// there.
Opened ownFolder(int parent, const std::string& name, const fs::path& shown, TrashFolder::Missing missing)
{
    Opened result;
    if (missing == TrashFolder::Missing::make && ::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) {
        result.whyNot = quoted(shown) + " cannot be made: " + std::generic_category().message(errno);
        return result;
    }
    result.fd = FileDescriptor(::openat(parent, name.c_str(), folderFlags | O_NOFOLLOW));
    if (!result.fd.isOpen()) {
        if (errno == ENOENT && missing == TrashFolder::Missing::lookOnly) {
            if (::faccessat(parent, ".", W_OK | X_OK, AT_EACCESS) == 0)
                result.fd = duplicate(parent);
            else
                result.whyNot = "none can be made in " + quoted(shown.parent_path());
            return result;
        }
        result.whyNot = whyNotOpened(parent, name, shown, errno);
        return result;
    }
    struct stat folder {};
    if (::fstat(result.fd.get(), &folder) != 0)
        result.whyNot = quoted(shown) + " cannot be opened: " + std::generic_category().message(errno);
    else if (folder.st_uid != ::getuid())
        result.whyNot = quoted(shown) + " belongs to " + platform::userName(folder.st_uid);
    if (!result.whyNot.empty())
        result.fd.close();
    result.exists = result.fd.isOpen();
    return result;
}

// The Trash `name` in `parent` with its "files" and "info", each a folder
// of the person's own; else why not.
struct Within {
    fs::path path;
    FileDescriptor files, info;
    std::string whyNot;
};

Within trashWithin(int parent, const std::string& name, const fs::path& shown, TrashFolder::Missing missing)
{
    Within found{shown, {}, {}, {}};
    Opened trash = ownFolder(parent, name, shown, missing);
    if (!trash.whyNot.empty()) {
        found.whyNot = trash.whyNot;
        return found;
    }
    if (!trash.exists) {
        // Its folders would be made in it, made where trash.fd is.
        found.files = duplicate(trash.fd.get());
        found.info = duplicate(trash.fd.get());
        return found;
    }
    Opened files = ownFolder(trash.fd.get(), "files", shown / "files", missing);
    Opened info = ownFolder(trash.fd.get(), "info", shown / "info", missing);
    found.whyNot = !files.whyNot.empty() ? files.whyNot : info.whyNot;
    found.files = std::move(files.fd);
    found.info = std::move(info.fd);
    return found;
}

// Why "$top/.Trash" is no shared Trash: a sticky folder and no link, where
// nobody may move away or replace another person's folder in it, owned by
// root or the person (its owner may do both, and close it). Empty when it
// is one, or is not there.
std::string whyNoSharedTrash(int top, const fs::path& shown, const FileDescriptor& shared, int openError)
{
    if (!shared.isOpen())
        return openError == ENOENT ? std::string() : whyNotOpened(top, ".Trash", shown, openError);
    struct stat info {};
    if (::fstat(shared.get(), &info) != 0 || !(info.st_mode & S_ISVTX))
        return quoted(shown) + " is not a sticky folder";
    if (info.st_uid != 0 && info.st_uid != ::getuid())
        return quoted(shown) + " belongs to " + platform::userName(info.st_uid);
    return {};
}

} // namespace

TrashFolder::TrashFolder(fs::path path, std::optional<fs::path> top, FileDescriptor files, FileDescriptor info)
    : path_(std::move(path))
    , top_(std::move(top))
    , files_(std::move(files))
    , info_(std::move(info))
{
}

TrashFolder TrashFolder::home()
{
    const fs::path trash
        = fs::path(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString()) / "Trash";
    // Made when missing, as the desktop's Trash convention asks, private to
    // the person; where that fails, the checks of the folders it would be
    // made in say why.
    const QString path = QString::fromStdString(trash.string());
    if (QDir().mkpath(path + QStringLiteral("/files")) && QDir().mkpath(path + QStringLiteral("/info")))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return TrashFolder(trash, std::nullopt, nearestOpen(trash / "files"), nearestOpen(trash / "info"));
}

TrashOnVolume TrashFolder::onVolume(const fs::path& top, Missing missing)
{
    TrashOnVolume result;
    const FileDescriptor volume(::open(top.c_str(), folderFlags));
    if (!volume.isOpen()) {
        result.whyNone.push_back(quoted(top) + " cannot be opened: " + std::generic_category().message(errno));
        return result;
    }
    const std::string uid = std::to_string(::getuid());
    const FileDescriptor shared(::openat(volume.get(), ".Trash", folderFlags | O_NOFOLLOW));
    const int sharedError = errno;
    const std::string whyNoShared = whyNoSharedTrash(volume.get(), top / ".Trash", shared, sharedError);
    if (shared.isOpen() && whyNoShared.empty()) {
        Within own = trashWithin(shared.get(), uid, top / ".Trash" / uid, missing);
        if (own.whyNot.empty()) {
            result.trash = TrashFolder(own.path, top, std::move(own.files), std::move(own.info));
            return result;
        }
        // Told only where a folder of the person's name is there, meant as
        // theirs; a shared Trash where none can be made is simply passed.
        struct stat entry {};
        if (::fstatat(shared.get(), uid.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0)
            result.whyNone.push_back(own.whyNot);
    } else if (!whyNoShared.empty()) {
        result.whyNone.push_back(whyNoShared);
    }
    Within own = trashWithin(volume.get(), ".Trash-" + uid, top / (".Trash-" + uid), missing);
    if (own.whyNot.empty()) {
        result.trash = TrashFolder(own.path, top, std::move(own.files), std::move(own.info));
        result.whyNone.clear();
        return result;
    }
    result.whyNone.push_back(own.whyNot);
    return result;
}

std::optional<dev_t> TrashFolder::device() const
{
    struct stat info {};
    if (::fstat(files_.get(), &info) != 0)
        return std::nullopt;
    return info.st_dev;
}

bool TrashFolder::movedAway() const
{
    const auto isAt = [](int fd, const fs::path& path) {
        struct stat held {}, there {};
        return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &there) == 0 && held.st_dev == there.st_dev
            && held.st_ino == there.st_ino;
    };
    return !isAt(files_.get(), path_ / "files") || !isAt(info_.get(), path_ / "info");
}

fs::path TrashFolder::recordedPath(const fs::path& file) const
{
    const fs::path absolute = fs::absolute(file);
    if (!top_)
        return absolute;
    const fs::path relative = absolute.lexically_relative(*top_);
    if (relative.empty() || *relative.begin() == "..")
        return absolute;
    return relative;
}

} // namespace zorv
