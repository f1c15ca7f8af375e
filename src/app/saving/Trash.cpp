#include "app/saving/Trash.h"

#include "platform/files/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cerrno>
#include <climits>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv::Trash {

namespace fs = std::filesystem;

namespace {

fs::path homeTrash()
{
    return fs::path(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString()) / "Trash";
}

// The home Trash's folders, made when missing (as the desktop's Trash
// convention asks, private to the user). Without them Qt 6.4 reports
// success while it moves the file into "files" and "info" folders under the
// current directory.
void ensureHomeTrash()
{
    const QString trash = QString::fromStdString(homeTrash().string());
    for (const QString& part : {trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
        if (!QDir().mkpath(part))
            return; // problem() and the move then say so
    }
    QFile::setPermissions(trash, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The folder itself when it exists, else the nearest one above it.
fs::path nearestExisting(fs::path folder)
{
    std::error_code error;
    while (!folder.empty() && !fs::is_directory(folder, error) && folder != folder.parent_path())
        folder = folder.parent_path();
    return folder;
}

// The folder `name` in top when it is a folder (links followed) or can be
// made there now; nothing otherwise.
std::optional<fs::path> folderThatCanBeHad(const fs::path& top, const std::string& name)
{
    const fs::path folder = top / name;
    std::error_code error;
    if (fs::is_directory(folder, error))
        return folder;
    if (!fs::exists(fs::symlink_status(folder, error))
        && ::faccessat(AT_FDCWD, top.c_str(), W_OK | X_OK, AT_EACCESS) == 0)
        return folder;
    return std::nullopt;
}

// The Trash of the volume `top` (one other than the home folder's) as the
// desktop's Trash convention has the system's move take it, which makes it
// when missing: "$top/.Trash/$uid" where "$top/.Trash" is a folder with the
// sticky bit and no link, else "$top/.Trash-$uid". Nothing where neither can
// be had: the move then takes the home Trash.
std::optional<fs::path> volumeTrash(const fs::path& top)
{
    const std::string uid = std::to_string(::getuid());
    struct stat shared {};
    if (::lstat((top / ".Trash").c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX)) {
        if (auto trash = folderThatCanBeHad(top / ".Trash", uid))
            return trash;
    }
    return folderThatCanBeHad(top, ".Trash-" + uid);
}

// The device of the folder, or of the nearest one above it not made yet.
std::optional<dev_t> deviceOf(const fs::path& folder)
{
    struct stat info {};
    if (::stat(nearestExisting(folder).c_str(), &info) != 0)
        return std::nullopt;
    return info.st_dev;
}

// Why a file on another volume than its Trash's cannot go there (a move is
// a rename, which never crosses volumes); nothing when it can.
std::optional<std::string> otherVolumeProblem(const fs::path& file, const fs::path& trash,
    const std::optional<QStorageInfo>& volume)
{
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 || deviceOf(trash) == info.st_dev)
        return std::nullopt;
    const std::string folder = fs::absolute(file).parent_path().filename().string();
    if (!volume)
        return "The files in “" + folder + "” cannot be moved to the Trash: the Trash is on another volume.";
    return "The files in “" + folder + "” cannot be moved to the Trash: the volume they are on has no Trash you "
        "may use and none can be made in “" + volume->rootPath().toStdString() + "”, and your own Trash is on "
        "another volume. Nothing was changed; move or delete them yourself first.";
}

} // namespace

std::size_t longestName(const fs::path& folder)
{
    constexpr std::size_t recordRoom = std::string_view("-0001.trashinfo").size();
    const fs::path existing = nearestExisting(folder);
    const long max = ::pathconf(existing.empty() ? "." : existing.c_str(), _PC_NAME_MAX);
    const std::size_t limit = max > 0 ? std::size_t(max) : std::size_t(NAME_MAX);
    return limit > recordRoom ? limit - recordRoom : 0;
}

std::optional<std::string> problem(const fs::path& file)
{
    ensureHomeTrash();
    // The Trash the system's move chooses: the volume's own for a file on
    // another volume than the home folder's, where it can be had.
    std::optional<QStorageInfo> otherVolume;
    fs::path trash = homeTrash();
    const QStorageInfo volume(QString::fromStdString(fs::absolute(file).string()));
    if (volume.isValid() && volume != QStorageInfo(QDir::home())) {
        if (auto own = volumeTrash(fs::path(volume.rootPath().toStdString())))
            trash = *own;
        else
            otherVolume = volume;
    }
    if (auto problem = otherVolumeProblem(file, trash, otherVolume))
        return problem;
    const fs::path records = trash / "info";
    for (const fs::path& folder : {records, trash / "files"}) {
        // A folder not made yet is made in the nearest one there is.
        if (::faccessat(AT_FDCWD, nearestExisting(folder).c_str(), W_OK, AT_EACCESS) != 0)
            return "The Trash cannot be written: " + std::generic_category().message(errno) + ".";
    }
    if (file.filename().string().size() > longestName(records))
        return "“" + file.filename().string() + "” cannot be moved to the Trash: its name is too long.";
    return std::nullopt;
}

fs::path move(const fs::path& file)
{
    ensureHomeTrash();
    QString inTrash;
    if (!QFile::moveToTrash(QString::fromStdString(file.string()), &inTrash) || QDir::isRelativePath(inTrash))
        throw std::runtime_error("“" + file.filename().string() + "” could not be moved to the Trash.");
    return fs::path(inTrash.toStdString());
}

bool restore(const fs::path& inTrash, const fs::path& original)
{
    if (platform::renameWithoutReplacing(inTrash, original))
        return false;
    // The record sits in "info" beside the Trash's "files" folder.
    std::error_code ignored;
    fs::remove(inTrash.parent_path().parent_path() / "info" / (inTrash.filename().string() + ".trashinfo"), ignored);
    return true;
}

} // namespace zorv::Trash
