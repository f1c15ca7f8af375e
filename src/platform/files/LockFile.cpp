/*
 * Takes an exclusive flock through one atomic descriptor. open() fills it, tryLock() makes a
 * single attempt that does not block, and lock() repeats that attempt with growing pauses.
 * release(), which the destructor also calls, closes it and leaves -1, so the object can be opened
 * again.
 */
#include "platform/files/LockFile.h"

#include "platform/files/FileIdentity.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv::platform {

LockFile::~LockFile()
{
    release();
}

bool LockFile::open(const std::filesystem::path& path)
{
    if (fd_ < 0)
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    return fd_ >= 0;
}

LockFile::State LockFile::tryLock()
{
    const int fd = fd_;
    if (fd < 0) {
        errno = EBADF;
        return State::failed;
    }
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return State::taken;
        if (errno == EWOULDBLOCK)
            return State::held;
        // A signal that interrupts the call says nothing about the lock, so only EINTR goes round
        // again.
        if (errno != EINTR)
            return State::failed;
    }
}

LockFile::State LockFile::lock(std::chrono::milliseconds patience, bool& waited)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const State state = tryLock();
        if (state != State::held)
            return state;
        const auto now = std::chrono::steady_clock::now();
        // Written only once another was found to hold the lock, so the caller must initialise it.
        // With a patience of 0 there is one try and no wait.
        waited = patience.count() > 0;
        if (now >= deadline)
            return State::held;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        // Pauses run 1, 2, 4, 8, 16, 32, then 50 ms, each cut to the time left.
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

void LockFile::release()
{
    if (const int fd = fd_.exchange(-1); fd >= 0)
        ::close(fd);
}

bool LockFile::isOpen() const
{
    return fd_ >= 0;
}

bool LockFile::isFileAt(const std::filesystem::path& path) const
{
    return isStillAt(fd_, path);
}

} // namespace zorv::platform
