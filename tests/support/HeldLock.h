#pragma once

#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zorv::test {

// The settings lock, "<settings>.lock", held by another program as flock(1)
// holds it: on an open file description of its own, so the stores of this
// process find it held too.
class HeldLock {
public:
    explicit HeldLock(const std::filesystem::path& settings)
        : fd_(::open((settings.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    bool held() const { return held_; }
    void release()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        held_ = false;
    }

private:
    int fd_;
    bool held_ = false;
};

} // namespace zorv::test
