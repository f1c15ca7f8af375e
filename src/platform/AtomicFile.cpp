#include "platform/AtomicFile.h"

#include "platform/LockedTemporary.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv::platform {

namespace {

std::string reason(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

// Closes a descriptor on every path out of a function.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    // Closes now and reports the result; close can report a failed write-back.
    int close()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// Makes the rename itself durable. A failure here changes nothing the user
// can see, so it is not reported.
void syncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The file a chain of symbolic links at path ends in (path itself when it is
// no link). A dangling link gives the missing file it names.
std::filesystem::path followLinks(std::filesystem::path path)
{
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error)))
            return path;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error)
            return path;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path; // a loop: the rename below reports it
}

} // namespace

bool writeFileAtomically(const std::filesystem::path& destination, std::string_view contents, std::string& error)
{
    const std::filesystem::path path = followLinks(destination);
    std::error_code made;
    const std::optional<LockedTemporary> locked = LockedTemporary::fileFor(path, made);
    if (!locked) {
        error = "cannot create a temporary file next to " + path.string() + ": " + made.message();
        return false;
    }
    // Written and closed through a copy of the descriptor, so the close
    // reports a failed write-back while the lock stays held until the
    // temporary has its final name.
    const std::filesystem::path& temporary = locked->path();
    FileDescriptor fd(::dup(locked->fd()));
    if (fd.get() < 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        error = reason("cannot write " + path.string(), code);
        return false;
    }
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0)
        ::fchmod(fd.get(), existing.st_mode & 07777);

    const auto failed = [&](const char* step) {
        const int code = errno;
        error = reason(step + path.string(), code);
        ::unlink(temporary.c_str());
        return false;
    };
    if (!writeAll(fd.get(), contents))
        return failed("cannot write ");
    if (::fsync(fd.get()) != 0)
        return failed("cannot flush ");
    if (fd.close() != 0)
        return failed("cannot close ");
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return failed("cannot replace ");
    syncFolder(path.parent_path());
    return true;
}

bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
    std::string& error)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (const int code = errno; code != EINVAL && code != ENOSYS) {
        error = reason("cannot move " + from.string() + " to " + to.string(), code);
        return false;
    }
    // A file system without RENAME_NOREPLACE: a hard link fails when the
    // name is taken, and the old name goes only once the new one exists.
    if (::link(from.c_str(), to.c_str()) != 0) {
        const int code = errno;
        error = reason("cannot move " + from.string() + " to " + to.string(), code);
        return false;
    }
    ::unlink(from.c_str());
    return true;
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
