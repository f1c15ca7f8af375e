#pragma once

#include "platform/ExpectedVersion.h"
#include "platform/FileStamp.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

// The checks every writer of a user's file begins with and the step it ends
// with, kept in one place so that the writers (the atomic writer of WAV and
// AIFF files and settings, the platform audio writer) behave alike: a
// symbolic link is followed to the file it names, a file the person may not
// write is refused before anything is written, and the complete temporary
// file replaces the destination only when the destination is still the
// version its caller knows.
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

// Test seams of the final step.
struct ReplaceHooks {
    // On the complete temporary file, still private, just before the
    // destination is checked and replaced.
    std::function<void(const std::filesystem::path& temporary)> beforeReplace;
    // On the destination, just after the temporary took its name.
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
    ReplaceHooks hooks;
};

// The file a chain of symbolic links at path ends in (path itself when it is
// no link). A dangling link gives the missing file it names; a loop gives the
// path where it was noticed, which the rename then reports.
std::filesystem::path followLinks(std::filesystem::path path);

// Why the person may not write the file at path, in the file system's words
// ("Permission denied", "Read-only file system", "Operation not permitted");
// nothing when they may, or when there is no file. A file without a write
// permission bit for anybody is write-protected also for a process that may
// write it anyway (root), as rm treats it: its owner marked it so.
std::optional<std::string> writeProtection(const std::filesystem::path& file);

// Throws WriteProtectedError for a write-protected file (see above).
void refuseWriteProtected(const std::filesystem::path& file);

// The file a write to destination replaces (links followed), checked as the
// options ask before anything is written.
std::filesystem::path replacementTarget(const std::filesystem::path& destination, const ReplaceOptions& options);

// The message of a writer that cannot make its temporary beside the file:
// "cannot create a temporary file next to /music/take.wav: Permission denied".
std::string temporaryFailure(const std::filesystem::path& file, const std::error_code& error);

// Puts a complete temporary file, open as fd and lying in target's file
// system, in target's place: flushes it to disk, gives it the owner, group,
// ACL, attributes and mode of the file it replaces (a new file what any file
// made there now gets; see FileMetadata.h), checks target against
// options.expected, renames it over target and flushes the folder. Until then
// it keeps the private mode it was made with. Answers the stamp of the file
// as written, taken through fd once it has its name (the rename moves its
// change time): not of the path, so a program that puts yet another file at
// target a moment later does not go unnoticed. Throws FileChangedError, or
// std::runtime_error naming target; the temporary is the caller's to remove.
FileStamp replaceWith(int fd, const std::filesystem::path& temporary, const std::filesystem::path& target,
    const ReplaceOptions& options);

} // namespace zorv::platform
