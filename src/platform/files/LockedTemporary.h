#pragma once

#include "platform/files/FileDescriptor.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace zorv::platform {

// A hidden staging folder that a writer makes beside a user's file and
// writes into before the file takes its place. Two kinds, one name shape
// each, as short whatever the file is called (so any name the file system
// allows can be saved):
//
//   .zorv-save-<16 hex digits>/    one file being written
//   .zorv-slices-<16 hex digits>/  the slices of an export and the save
//                                  folders of their writers
//
// Each is private to the user (a folder 0700, a file in it 0600, whatever
// the umask) and keeps a set-group-ID bit it takes from its folder (see
// docs/ARCHITECTURE.md, "Replacing a file and keeping its rights").
//
// Its maker holds an exclusive flock on the folder for as long as this
// object lives, and the object removes the folder with what is left in it
// when it goes. Each holds from its start a mark, a file ".zorv-staging"
// naming the folder and every file its writer staged (stage()). Making a
// temporary first removes the dead ones beside it, those whose writer died,
// and leaves what it cannot remove silently (which folders count as dead:
// see docs/ARCHITECTURE.md, "Staging folders and the sweep of dead ones").
class LockedTemporary {
public:
    enum class Kind { file, saveFolder, sliceFolder };

    // Removes the dead temporaries next to destination, then makes a save
    // folder beside it with the file for an atomic write of it in it, open
    // for writing (path() is that file). Nothing and a reason on failure.
    static std::optional<LockedTemporary> fileFor(const std::filesystem::path& destination,
        std::error_code& error);
    // Removes the dead temporaries in folder, then makes a new temporary
    // folder of kind (saveFolder or sliceFolder) in it.
    static std::optional<LockedTemporary> folderIn(const std::filesystem::path& folder, Kind kind,
        std::error_code& error);

    // Removes the folder and what is still in it (a file renamed into its
    // place is gone from it by then), then releases the lock.
    ~LockedTemporary();
    LockedTemporary(LockedTemporary&& other) noexcept = default;
    LockedTemporary& operator=(LockedTemporary&& other) noexcept;
    LockedTemporary(const LockedTemporary&) = delete;
    LockedTemporary& operator=(const LockedTemporary&) = delete;

    // The file of fileFor, the folder of folderIn.
    const std::filesystem::path& path() const { return path_; }
    // The file's descriptor, open for writing; a folder's own, locked one.
    int fd() const { return file_.isOpen() ? file_.get() : folder_.get(); }

    // Lists the file name (one name in the folder) in the folder's mark, on
    // disk before it answers, as a file its writer is about to make there,
    // so that should the writer die the sweep removes it with the folder;
    // answers the file's path.
    // Nothing and a reason when the mark cannot take it. fileFor's file is
    // listed already.
    std::optional<std::filesystem::path> stage(const std::string& name, std::error_code& error);

private:
    LockedTemporary(std::filesystem::path folderPath, FileDescriptor folder, FileDescriptor mark,
        std::filesystem::path path, FileDescriptor file)
        : folderPath_(std::move(folderPath)), path_(std::move(path)), folder_(std::move(folder)),
          mark_(std::move(mark)), file_(std::move(file))
    {
    }
    static std::optional<LockedTemporary> make(const std::filesystem::path& folder, Kind kind,
        std::error_code& error);
    void release();

    std::filesystem::path folderPath_;
    std::filesystem::path path_;
    FileDescriptor folder_; // locked
    FileDescriptor mark_; // a folder's, open for stage()
    FileDescriptor file_;
};

} // namespace zorv::platform
