#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>

namespace zorv::platform {

// An exclusive flock(2) on a file kept for that alone, made (0600) when
// missing and opened close-on-exec, so no program this one starts keeps the
// lock. The lock goes with the descriptor, which release() and the
// destructor close, and with the process however it ends. The file is never
// removed: removing a lock file races with a process that has just opened it.
//
// The descriptor is atomic: the object may be used from two threads in turn
// (the instance channel takes its lock again on a thread of its own).
class LockFile final {
public:
    enum class State {
        taken,  // this object holds the lock
        held,   // another holds it
        failed, // nothing could be tried: no file is open, or its file system
                // has no locks (errno says why)
    };

    LockFile() = default;
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Opens the file at path, made when missing; a file open already is kept
    // (and path ignored). False, with errno set, when it cannot be opened.
    bool open(const std::filesystem::path& path);
    // Tries the lock once, without waiting.
    State tryLock();
    // Tries until the lock is taken or another has held it for patience,
    // pausing 1 ms at first and up to 50 ms later. `waited` is set when
    // another held it and patience let this wait.
    State lock(std::chrono::milliseconds patience, bool& waited);
    // Closes the file, which releases the lock.
    void release();

    bool isOpen() const;
    // Whether the file open is the one at path now, not a file that took its
    // name since (a symbolic link there is not followed).
    bool isFileAt(const std::filesystem::path& path) const;

private:
    std::atomic<int> fd_ = -1;
};

} // namespace zorv::platform
