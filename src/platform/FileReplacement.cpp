/*
 * Checks a destination before a writer starts and swaps the finished temporary in at the end.
 * replacementTarget resolves links and refuses a protected file; the path it returns is the one to
 * hand to replaceWith, because rename acts on a link itself and would replace it. Refusals and
 * failures travel as exceptions, and replaceWith leaves both the descriptor and any leftover
 * temporary to its caller.
 */
#include "platform/FileReplacement.h"

#include "platform/FileMetadata.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv::platform {

namespace fs = std::filesystem;

namespace {

std::runtime_error failure(const char* what, const fs::path& file, int error)
{
    return std::runtime_error(what + file.string() + ": " + std::strerror(error));
}

// Makes the rename itself durable. A failure here changes nothing the user
// can see, so it is not reported.
void syncFolder(const fs::path& folder)
{
    // A bare name such as take.wav has an empty parent path, which open would reject, so the
    // current folder stands in.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

WriteProtectedError::WriteProtectedError(const fs::path& file, const std::string& reason)
    : std::runtime_error("cannot replace " + file.string() + ": " + reason), file_(file)
{
}

FileChangedError::FileChangedError(const fs::path& file)
    : std::runtime_error("cannot replace " + file.string() + ": another program changed it while it was written"),
      file_(file)
{
}

fs::path followLinks(fs::path path)
{
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return path;
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            return path;
        // A relative target counts from the link's own folder, not the working directory: /a/x.wav
        // linking to ../b/y.wav gives /a/../b/y.wav.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

std::optional<std::string> writeProtection(const fs::path& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return std::nullopt;
    // AT_EACCESS asks for the effective user, the one a write would run as; without it the check
    // uses the real one.
    if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0)
        return std::string(std::strerror(errno));
    // Mode 0444 gives 0 here, while 0464 leaves 0020 and passes.
    if ((info.st_mode & 0222) == 0)
        return std::string(std::strerror(EACCES));
    return std::nullopt;
}

void refuseWriteProtected(const fs::path& file)
{
    if (const auto reason = writeProtection(file))
        throw WriteProtectedError(file, *reason);
}

fs::path replacementTarget(const fs::path& destination, const ReplaceOptions& options)
{
    fs::path target = followLinks(destination);
    if (options.refuseWriteProtected)
        refuseWriteProtected(target);
    return target;
}

std::string temporaryFailure(const fs::path& file, const std::error_code& error)
{
    return "cannot create a temporary file next to " + file.string() + ": " + error.message();
}

FileStamp replaceWith(int fd, const fs::path& temporary, const fs::path& target, const ReplaceOptions& options)
{
    // Contents must reach the disk before the name does, or a crash after the rename could leave
    // target naming incomplete data.
    if (::fsync(fd) != 0)
        throw failure("cannot flush ", target, errno);
    if (options.hooks.beforeReplace)
        options.hooks.beforeReplace(temporary);
    carryMetadata(fd, target);
    // Checked last before the rename, so that the moment another program's
    // version could slip in between is as short as it can be.
    if (!options.expected.matches(FileStamp::of(target)))
        throw FileChangedError(target);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        throw failure("cannot replace ", target, errno);
    // Taken now, not before: the rename moved the file's change time.
    const std::optional<FileStamp> written = FileStamp::ofOpen(fd);
    if (!written)
        throw failure("cannot replace ", target, errno);
    syncFolder(target.parent_path());
    if (options.hooks.afterReplace)
        options.hooks.afterReplace(target);
    return *written;
}

} // namespace zorv::platform
