#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace zorv::platform {

// A hidden temporary file or folder that a writer makes beside a user's file.
// There are three kinds, each with its own name shape:
//
//   .NAME.tmp-<12 hex digits>      the file of an atomic write of NAME
//   .zorv-save-<16 hex digits>/    the folder of the platform audio writer
//   .zorv-slices-<16 hex digits>/  the staging folder of a slice export
//
// Each is made private to the user (a file 0600, a folder 0700, whatever the
// umask), so nothing written into it is readable by others before the
// writer gives the file its final mode.
//
// Its maker holds an exclusive flock on it for as long as this object lives.
// The lock goes with the process, so a temporary whose lock anybody can take
// was left by a writer that died (a crash, kill -9, a power cut); the next
// temporary made in that folder removes it first. That sweep looks only at
// names of these shapes (one scan of the folder), removes only regular files
// (.tmp-) and folders owned by this user whose lock it holds, never a
// temporary of a writer still running, in this process or another, and
// leaves what it cannot remove silently.
class LockedTemporary {
public:
    enum class Kind { file, saveFolder, sliceFolder };

    // Removes the dead temporaries next to destination, then makes the
    // temporary file for an atomic write of it, open for writing. Nothing
    // and a reason on failure.
    static std::optional<LockedTemporary> fileFor(const std::filesystem::path& destination,
        std::error_code& error);
    // Removes the dead temporaries in folder, then makes a new temporary
    // folder of kind (saveFolder or sliceFolder) in it.
    static std::optional<LockedTemporary> folderIn(const std::filesystem::path& folder, Kind kind,
        std::error_code& error);

    // Releases the lock and leaves the temporary where it is: its owner has
    // renamed or removed it by then.
    ~LockedTemporary();
    LockedTemporary(LockedTemporary&& other) noexcept;
    LockedTemporary& operator=(LockedTemporary&& other) noexcept;
    LockedTemporary(const LockedTemporary&) = delete;
    LockedTemporary& operator=(const LockedTemporary&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The locked descriptor; a file's is open for writing.
    int fd() const { return fd_; }

private:
    LockedTemporary(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
    static std::optional<LockedTemporary> make(const std::filesystem::path& folder, Kind kind,
        const std::string& fileName, std::error_code& error);

    std::filesystem::path path_;
    int fd_ = -1;
};

} // namespace zorv::platform
