/*
 * Offers a file's bytes as one read-only block, normally a private mapping watched by a
 * BusErrorGuard and otherwise a copy in memory. The constructor checks the file's kind before and
 * after opening it, then maps or reads it. A mapping can fail while it is being read, so damage()
 * has to be asked after the bytes were used. The descriptor stays open until release() so that
 * damage() can look at the file's size again.
 */
#include "audio/codec/MappedFile.h"

#include "audio/codec/BusErrorGuard.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv {

namespace {

[[noreturn]] void throwSystemError(const char* what, int fd = -1)
{
    // Saved first, because close() may change errno.
    const int saved = errno;
    if (fd >= 0)
        ::close(fd);
    throw std::system_error(saved, std::generic_category(), what);
}

// Pipes, devices and sockets are refused before they are opened: opening a
// named pipe waits for a writer, and reading a device may never end.
void refuseSpecialFile(mode_t mode)
{
    if (S_ISFIFO(mode))
        throw AudioFileError::unreadable("it is a named pipe, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        throw AudioFileError::unreadable("it is a device, not a file");
    if (S_ISSOCK(mode))
        throw AudioFileError::unreadable("it is a socket, not a file");
}

void checkKind(const struct stat& info, int fd = -1)
{
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        throwSystemError("open", fd);
    }
    if (!S_ISREG(info.st_mode)) {
        // The descriptor isn't owned by the object yet, so it must be closed before either throw.
        if (fd >= 0)
            ::close(fd);
        refuseSpecialFile(info.st_mode);
        errno = EINVAL;
        throwSystemError("open");
    }
}

} // namespace

MappedFile::MappedFile(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        throwSystemError("stat");
    checkKind(info);
    // Not blocking, in case the path was swapped for a pipe since.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throwSystemError("open");
    // The size and kind are taken from the open descriptor, which can't be swapped for another
    // file as the path can.
    if (::fstat(fd, &info) != 0)
        throwSystemError("stat", fd);
    checkKind(info, fd);
    size_ = std::size_t(info.st_size);
    fd_ = fd;
    try {
        mapOrRead(fd);
    } catch (...) {
        // The destructor doesn't run for an object whose constructor throws, so the mapping and
        // descriptor are given back here.
        release();
        throw;
    }
}

void MappedFile::mapOrRead(int fd)
{
    // mmap() refuses a length of 0; an empty file simply keeps a null pointer.
    if (size_ == 0)
        return;
    void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED)
        throwSystemError("mmap");
    // Stored before the guard is made, so that release() unmaps the block if that allocation
    // throws.
    data_ = static_cast<const uint8_t*>(mapped);
    guard_ = std::make_unique<detail::BusErrorGuard>(mapped, size_);
    if (guard_->guarded()) {
        ::madvise(mapped, size_, MADV_SEQUENTIAL);
        return;
    }
    // Every guard is taken: read the bytes instead, which no change of the
    // file can turn into a fault.
    guard_.reset();
    ::munmap(mapped, size_);
    // Without this, a failing resize would leave release() to unmap the same block twice.
    data_ = nullptr;
    copy_.resize(size_);
    std::size_t at = 0;
    while (at < size_) {
        // One call may deliver fewer bytes than asked for, so reading goes on from the offset
        // reached.
        const ssize_t got = ::pread(fd, copy_.data() + at, size_ - at, off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throwSystemError("read");
        if (got == 0)
            throw AudioFileError::unreadable("the file changed while it was read");
        at += std::size_t(got);
    }
    data_ = copy_.data();
}

std::string MappedFile::damage() const
{
    // A copy has no guard and can't be damaged later, so it reports nothing.
    if (!guard_ || !guard_->damaged())
        return {};
    struct stat info {};
    // A file now shorter than the mapping explains the fault; otherwise it is reported as an
    // input/output error.
    if (::fstat(fd_, &info) == 0 && std::size_t(info.st_size) < size_)
        return "the file changed while it was read";
    return std::strerror(EIO);
}

void MappedFile::release() noexcept
{
    // The guard goes before the mapping, so its slot never covers addresses the system may already
    // have handed to something else.
    guard_.reset();
    // An empty copy_ means that data_ points at a mapping; otherwise it points into copy_ and must
    // not be unmapped.
    if (data_ && copy_.empty())
        ::munmap(const_cast<uint8_t*>(data_), size_);
    if (fd_ >= 0)
        ::close(fd_);
    data_ = nullptr;
    size_ = 0;
    fd_ = -1;
    copy_.clear();
}

MappedFile::~MappedFile()
{
    release();
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr))
    , size_(std::exchange(other.size_, 0))
    , fd_(std::exchange(other.fd_, -1))
    , guard_(std::move(other.guard_))
    , copy_(std::move(other.copy_))
{
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept
{
    if (this != &other) {
        // Gives up the current mapping and descriptor before their only handles are overwritten.
        // The members then move together, as data_ may point into copy_.
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        fd_ = std::exchange(other.fd_, -1);
        guard_ = std::move(other.guard_);
        copy_ = std::move(other.copy_);
    }
    return *this;
}

} // namespace zorv
