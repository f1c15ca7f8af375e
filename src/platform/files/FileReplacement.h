#pragma once

#include "platform/files/ExpectedVersion.h"
#include "platform/files/FileStamp.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

// The checks every writer of a user's file begins with and the step it ends
// with, kept in one place so that the writers (the atomic writer of WAV and
// AIFF files and settings, libsndfile's writer, the slice export) behave
// alike; the rule they keep is docs/ARCHITECTURE.md's "File safety".
namespace zorv::platform {

// A write refused before anything was written: the person may not write the
// file. what() says so in the file system's words: "cannot replace
// /music/take.wav: Permission denied".
class WriteProtectedError : public std::runtime_error {
public:
    WriteProtectedError(const std::filesystem::path& file, const std::string& reason);
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

// A write that found, just before its rename, another version of the
// destination than the one its caller knows: another program changed or
// replaced the file meanwhile. Nothing was replaced and the temporary file
// is gone.
class FileChangedError : public std::runtime_error {
public:
    explicit FileChangedError(const std::filesystem::path& file);
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

// A write refused before anything was written: on the way to the file lies
// a symbolic link that followLinks does not follow. what() names the link:
// "cannot follow the link /tmp/out.wav: Permission denied".
class ProtectedLinkError : public std::runtime_error {
public:
    explicit ProtectedLinkError(const std::filesystem::path& link);
    const std::filesystem::path& link() const { return link_; }

private:
    std::filesystem::path link_;
};

// A write refused before anything was written (or, where no file could be
// made to judge it on, before anything was replaced): the file's owner or
// group cannot stay, and what it would become changes what somebody may do
// with it (AccessAndOwnership.h). what() says what could not be kept and
// what would change: "cannot replace /music/take.wav: cannot keep its owner
// alice, and making it yours would leave you unable to write it and let
// alice write it".
class LostRightsError : public std::runtime_error {
public:
    LostRightsError(const std::filesystem::path& file, const std::string& why);
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

// A write refused before anything was written: the person may not create
// files in the folder the file is in, or may not enter it. A file is saved
// as a new one made beside it that takes its place, never written in place,
// so not even a file they may write can be saved there. what(): "cannot
// write /music/take.wav: the folder /music does not let you create files in
// it, and a file is saved as a new one made there that takes its place,
// never written in place", or "cannot write /music/take.wav: the folder
// /music cannot be entered: you have no permission to open it".
class ClosedFolderError : public std::runtime_error {
public:
    // What the folder does not let the person do.
    enum class Closed { toNewFiles, toEntering };

    ClosedFolderError(const std::filesystem::path& file, const std::filesystem::path& folder, Closed closed);
    const std::filesystem::path& file() const { return file_; }
    const std::filesystem::path& folder() const { return folder_; }
    Closed closed() const { return closed_; }

private:
    std::filesystem::path file_;
    std::filesystem::path folder_;
    Closed closed_;
};

// Test seams of the final step.
struct ReplaceHooks {
    // On the complete temporary file, still private, just before the
    // destination is checked and replaced.
    std::function<void(const std::filesystem::path& temporary)> beforeReplace;
    // On the destination, just after it was checked against the expected
    // version and before the temporary takes its name.
    std::function<void(const std::filesystem::path& destination)> afterCheck;
    // On the destination, just after the temporary took its name and before
    // the written file's stamp is taken.
    std::function<void(const std::filesystem::path& destination)> afterReplace;
};

struct ReplaceOptions {
    // What the destination must still be just before it is replaced: no
    // file, or the version the caller knows. Anything else there gives
    // FileChangedError. By default: no check.
    ExpectedVersion expected;
    // Whether a file the person may not write is refused with
    // WriteProtectedError. Every writer of a person's file refuses one; only
    // the application's own files (its settings) are written without asking.
    bool refuseWriteProtected = true;
    // Whether what is written is a new version of the file there, which
    // keeps its owner, group and rights, so that a version that cannot keep
    // them for everybody is refused before it is written. Not where the file
    // there makes way for a new file of the writer's own (earlier slices go
    // to the Trash).
    bool keepsRights = true;
    ReplaceHooks hooks;
};

// The file path names once every symbolic link on the way is followed (path
// itself when there is none), as docs/ARCHITECTURE.md's "Links and sticky
// folders" tells: a link it must not follow throws ProtectedLinkError, too
// many links or a closing slash after anything but a folder std::system_error
// (ELOOP, ENOTDIR) naming path.
std::filesystem::path followLinks(const std::filesystem::path& path);

// Why the person may not write the file at path, in the file system's words
// ("Permission denied", "Read-only file system", "Operation not permitted");
// nothing when they may, or when there is no file. A file without a write
// permission bit for anybody is write-protected also for a process that may
// write it anyway (root), as rm treats it: its owner marked it so.
std::optional<std::string> writeProtection(const std::filesystem::path& file);

// Throws WriteProtectedError for a write-protected file (see above).
void refuseWriteProtected(const std::filesystem::path& file);

// The file a write to destination replaces (links followed as above),
// checked as the options ask before anything is written, and refused where
// the person may not create files in its folder (ClosedFolderError), where
// its folder is sticky and the writer owns neither it nor the folder
// (std::runtime_error: "cannot replace /tmp/take.wav: the folder /tmp lets
// only a file's owner replace it"), or where its owner or group cannot stay
// without changing what somebody may do with it (LostRightsError).
std::filesystem::path replacementTarget(const std::filesystem::path& destination, const ReplaceOptions& options);

// The message of a writer that cannot make its temporary beside the file:
// "cannot create a temporary file next to /music/take.wav: Permission denied".
std::string temporaryFailure(const std::filesystem::path& file, const std::error_code& error);

// Puts a complete temporary file, open as fd and lying in target's file
// system, in target's place: flushes it to disk, gives it the owner, group,
// ACL, attributes and mode of the file it replaces (a new file what any file
// made there now gets; see AccessAndOwnership.h), checks target against
// options.expected, renames it over target and flushes the folder (a target
// found free is taken only while it still is: what another program puts
// there meanwhile gives FileChangedError, unless any file may be replaced).
// Until then it keeps the private mode it was made with. Answers the stamp
// of the file as written, taken through fd once it has its name (the rename
// moves its change time): not of the path, so a program that puts yet
// another file at target a moment later does not go unnoticed. Throws FileChangedError, or
// std::runtime_error naming target; the temporary is the caller's to remove.
FileStamp replaceWith(int fd, const std::filesystem::path& temporary, const std::filesystem::path& target,
    const ReplaceOptions& options);

} // namespace zorv::platform
