#include "platform/files/AtomicFile.h"

#include "platform/files/FileDescriptor.h"
#include "platform/files/FileFailure.h"
#include "platform/files/LockedTemporary.h"

#include <cerrno>
#include <optional>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv::platform {

FileStamp writeFileGuarded(const std::filesystem::path& destination, std::string_view contents,
    const ReplaceOptions& options)
{
    const std::filesystem::path path = replacementTarget(destination, options);
    std::error_code made;
    const std::optional<LockedTemporary> locked = LockedTemporary::fileFor(path, made);
    if (!locked)
        throw std::runtime_error(temporaryFailure(path, made));
    // The temporary goes with `locked` on every way out, renamed or not.
    const std::filesystem::path& temporary = locked->path();
    // Written and closed through a copy of the descriptor, so the close
    // reports a failed write-back while the lock stays held until the
    // temporary has its final name.
    FileDescriptor fd(::dup(locked->fd()));
    if (fd.get() < 0)
        throw fileFailure("cannot write " + path.string(), errno);
    if (!writeAll(fd.get(), contents))
        throw fileFailure("cannot write " + path.string(), errno);
    if (fd.close() != 0)
        throw fileFailure("cannot close " + path.string(), errno);
    return replaceWith(locked->fd(), temporary, path, options);
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view contents, std::string& error)
{
    ReplaceOptions options;
    options.refuseWriteProtected = false;
    try {
        writeFileGuarded(path, contents, options);
        return true;
    } catch (const std::exception& failed) {
        error = failed.what();
        return false;
    }
}

namespace {

std::error_code lastError()
{
    return std::error_code(errno, std::generic_category());
}

// Errors of link() from a file system that keeps no hard links.
bool keepsNoHardLinks(int code)
{
    return code == EPERM || code == EOPNOTSUPP || code == ENOSYS;
}

} // namespace

std::error_code renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return renameWithoutReplacing(AT_FDCWD, from, AT_FDCWD, to);
}

std::error_code renameWithoutReplacing(int fromFolder, const std::filesystem::path& from, int toFolder,
    const std::filesystem::path& to)
{
    if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS)
        return lastError();
    // A file system without RENAME_NOREPLACE: a hard link fails when the
    // name is taken, and the old name goes only once the new one exists.
    if (::linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) == 0) {
        ::unlinkat(fromFolder, from.c_str(), 0);
        return {};
    }
    if (!keepsNoHardLinks(errno))
        return lastError();
    struct stat there {};
    if (::fstatat(toFolder, to.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0)
        return std::make_error_code(std::errc::file_exists);
    if (::renameat(fromFolder, from.c_str(), toFolder, to.c_str()) != 0)
        return lastError();
    return {};
}

bool writeAll(int fd, std::string_view contents)
{
    const char* data = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace zorv::platform
