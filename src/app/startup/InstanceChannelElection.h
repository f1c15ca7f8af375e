#pragma once

#include "platform/files/LockFile.h"

#include <filesystem>

namespace zorv {

// Elects the session's editor: the process that holds the exclusive flock on
// the channel's lock file. The lock goes with its process, so an editor that
// died leaves the next start free to win. Used on the main thread, and on the
// channel's thread while it serves (which elects again when the lock file was
// removed), in turn.
class InstanceChannelElection final {
public:
    enum class Result {
        won,    // this process holds the lock
        lost,   // another editor holds it
        failed, // no lock can be had here (logged): this process runs on its own
    };

    explicit InstanceChannelElection(std::filesystem::path lockFile);

    // Tries once, without waiting. A lock file removed since it was opened
    // elects nobody: the one there now does.
    Result elect();
    // Whether the lock held is on the lock file that is there now.
    bool holdsLockFile() const;
    bool isOpen() const { return lock_.isOpen(); }
    // Closes the lock file, and with it the lock.
    void release() { lock_.release(); }

private:
    std::filesystem::path path_;
    platform::LockFile lock_;
};

} // namespace zorv
