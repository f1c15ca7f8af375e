#include "app/saving/Trash.h"

#include "platform/files/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include <fcntl.h>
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

} // namespace

std::size_t longestName(const fs::path& folder)
{
    constexpr std::size_t recordRoom = std::string_view("-0001.trashinfo").size();
    const long max = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    const std::size_t limit = max > 0 ? std::size_t(max) : std::size_t(NAME_MAX);
    return limit > recordRoom ? limit - recordRoom : 0;
}

std::optional<std::string> problem(const fs::path& file)
{
    ensureHomeTrash();
    const fs::path records = homeTrash() / "info";
    for (const fs::path& folder : {records, homeTrash() / "files"}) {
        if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0)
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
