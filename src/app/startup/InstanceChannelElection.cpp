/*
 * Decides by a file lock, without waiting, whether this process becomes the editor, closing a
 * stale or unusable lock file so that a later call can start afresh.
 */
#include "app/startup/InstanceChannelElection.h"

#include "platform/system/Log.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace zorv {

InstanceChannelElection::InstanceChannelElection(std::filesystem::path lockFile)
    : path_(std::move(lockFile))
{
}

InstanceChannelElection::Result InstanceChannelElection::elect()
{
    // A lock on a file no longer at the path would not keep out a process that locks its
    // replacement.
    if (lock_.isOpen() && !holdsLockFile())
        lock_.release();
    if (!lock_.open(path_)) {
        platform::log("Zorv Audio Editor: cannot open " + path_.string() + " (" + std::strerror(errno)
                      + "); this editor runs on its own");
        return Result::failed;
    }
    switch (lock_.tryLock()) {
    case platform::LockFile::State::taken:
        return Result::won;
    case platform::LockFile::State::held:
        // The file stays open after a loss, so isOpen() alone does not mean the lock is held.
        return Result::lost;
    case platform::LockFile::State::failed:
        break;
    }
    platform::log("Zorv Audio Editor: cannot lock " + path_.string() + " (" + std::strerror(errno)
                  + "); this editor runs on its own");
    lock_.release();
    return Result::failed;
}

bool InstanceChannelElection::holdsLockFile() const
{
    return lock_.isFileAt(path_);
}

} // namespace zorv
