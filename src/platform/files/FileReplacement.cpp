#include "platform/files/FileReplacement.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/FileFailure.h"
#include "platform/files/FileSystemDeadline.h"
#include "platform/files/AccessAndOwnership.h"
#include "platform/files/KeptRights.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv::platform {

namespace fs = std::filesystem;

namespace {

// Makes the rename itself durable. A failure here changes nothing the user
// can see, so it is not reported.
void syncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The kernel follows at most this many links in one path (MAXSYMLINKS).
constexpr int maxFollowedLinks = 40;

// Whether the kernel, where it protects links, refuses to follow `link`
// (as lstat saw it) in folder: one in a sticky folder anybody may write in
// is followed only by its owner, or when the folder's owner owns it too.
bool isProtectedLink(const struct stat& link, const fs::path& folder)
{
    struct stat in {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &in) != 0)
        return false;
    const bool shared = (in.st_mode & S_ISVTX) && (in.st_mode & S_IWOTH);
    return shared && link.st_uid != ::geteuid() && link.st_uid != in.st_uid;
}

// Whether a link with these names still to walk ends the path: nothing but
// the slashes that close it is left. The kernel takes "link/" as the link
// at the end, followed, and what it leads to must then be a folder.
bool endsPath(const std::deque<fs::path>& names)
{
    return std::all_of(names.begin(), names.end(), [](const fs::path& name) { return name.empty(); });
}

// A path closed by a slash names a folder: the kernel refuses one that
// leads to anything else with ENOTDIR.
void refuseNonFolder(const fs::path& walked, const fs::path& path)
{
    struct stat entry {};
    if (!walked.has_filename() && ::stat(walked.c_str(), &entry) != 0 && errno == ENOTDIR)
        throw replaceFailure(path, std::error_code(ENOTDIR, std::generic_category()));
}

// In a sticky folder (mode +t, as /tmp) the kernel lets only the file's
// owner, the folder's owner or a process that may act as any file's owner
// (CAP_FOWNER) remove or replace a file: told before anything is written,
// not by the rename at the end.
void refuseStickyFolder(const fs::path& target)
{
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    struct stat in {}, file {};
    if (::lstat(target.c_str(), &file) != 0 || ::stat(folder.c_str(), &in) != 0 || !(in.st_mode & S_ISVTX))
        return;
    const uid_t writer = ::geteuid();
    if (writer == file.st_uid || writer == in.st_uid || holdsCapability(CAP_FOWNER))
        return;
    throw replaceFailure(target, "the folder " + folder.string() + " lets only a file's owner replace it");
}

// A file is saved as a new one made beside it: a folder the person may not
// create files in, or not enter, refuses even a file they may write. Judged
// with the effective rights the writes will have (root without the
// capability to override permissions is refused too); a missing folder and
// a read-only file system are the writer's to report in their own words,
// as is a file in the folder's place (the closing slash makes it ENOTDIR).
void refuseClosedFolder(const fs::path& target)
{
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const auto refuses = [&](int rights) {
        return ::faccessat(AT_FDCWD, (folder / "").c_str(), rights, AT_EACCESS) != 0 && errno == EACCES;
    };
    if (refuses(X_OK))
        throw ClosedFolderError(target, folder, ClosedFolderError::Closed::toEntering);
    if (refuses(W_OK | X_OK))
        throw ClosedFolderError(target, folder, ClosedFolderError::Closed::toNewFiles);
}

// The rename of the final step. A name the check found free is taken only
// while it still is: a file another program put there since is theirs.
void renameOnto(const fs::path& temporary, const fs::path& target, bool foundFree)
{
    if (!foundFree) {
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            const int error = errno;
            if (folderIsGone(target))
                throw folderGoneFailure(target);
            throw replaceFailure(target, error);
        }
        return;
    }
    if (const std::error_code error = renameWithoutReplacing(temporary, target)) {
        if (error == std::errc::file_exists)
            throw FileChangedError(target);
        if (folderIsGone(target))
            throw folderGoneFailure(target);
        throw replaceFailure(target, error);
    }
}

} // namespace

WriteProtectedError::WriteProtectedError(const fs::path& file, const std::string& reason)
    : std::runtime_error(replaceFailureReason(file, reason)), file_(file)
{
}

FileChangedError::FileChangedError(const fs::path& file)
    : std::runtime_error(replaceFailureReason(file, "another program changed it while it was written")),
      file_(file)
{
}

LostRightsError::LostRightsError(const fs::path& file, const std::string& why)
    : std::runtime_error(replaceFailureReason(file, why)), file_(file)
{
}

ClosedFolderError::ClosedFolderError(const fs::path& file, const fs::path& folder, Closed closed)
    : std::runtime_error("cannot write " + file.string() + ": the folder " + folder.string()
          + (closed == Closed::toEntering
                  ? " cannot be entered: you have no permission to open it"
                  : " does not let you create files in it, and a file is saved as a new one made there that takes "
                    "its place, never written in place")),
      file_(file), folder_(folder), closed_(closed)
{
}

ProtectedLinkError::ProtectedLinkError(const fs::path& link)
    : std::runtime_error("cannot follow the link " + link.string() + ": " + std::strerror(EACCES)), link_(link)
{
}

fs::path followLinks(const fs::path& path)
{
    // The names still to walk, next first; a link puts its target's names
    // in front of the rest.
    const fs::path relative = path.relative_path();
    std::deque<fs::path> names(relative.begin(), relative.end());
    fs::path walked = path.root_path();
    int followed = 0;
    while (!names.empty()) {
        const fs::path name = names.front();
        names.pop_front();
        const fs::path next = walked / name;
        struct stat entry {};
        const bool noLink = name.empty() || name == "." || name == ".." || ::lstat(next.c_str(), &entry) != 0
            || !S_ISLNK(entry.st_mode);
        fileSystemAnswered();
        if (noLink) {
            walked = next;
            continue;
        }
        if (++followed > maxFollowedLinks)
            throw replaceFailure(path, std::error_code(ELOOP, std::generic_category()));
        // As the kernel, only a link that ends the path (a closing slash
        // included) is held to the rule (its target's last name then ends
        // it in turn): folders on the way are followed.
        if (endsPath(names) && isProtectedLink(entry, walked))
            throw ProtectedLinkError(next);
        std::error_code error;
        const fs::path target = fs::read_symlink(next, error);
        if (error)
            throw replaceFailure(path, error);
        if (target.is_absolute())
            walked = target.root_path();
        const fs::path targetNames = target.relative_path();
        names.insert(names.begin(), targetNames.begin(), targetNames.end());
    }
    refuseNonFolder(walked, path);
    return walked;
}

std::optional<std::string> writeProtection(const fs::path& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return std::nullopt;
    if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0)
        return std::string(std::strerror(errno));
    if ((info.st_mode & 0222) == 0)
        return std::string(std::strerror(EACCES));
    return std::nullopt;
}

void refuseWriteProtected(const fs::path& file)
{
    if (const auto reason = writeProtection(file))
        throw WriteProtectedError(file, *reason);
}

fs::path replacementTarget(const fs::path& destination, const ReplaceOptions& options)
{
    fs::path target = followLinks(destination);
    if (options.refuseWriteProtected)
        refuseWriteProtected(target);
    refuseClosedFolder(target);
    fileSystemAnswered();
    refuseStickyFolder(target);
    fileSystemAnswered();
    if (options.keepsRights)
        refuseLostRightsBeforeWriting(target);
    return target;
}

std::string temporaryFailure(const fs::path& file, const std::error_code& error)
{
    return "cannot create a temporary file next to " + file.string() + ": " + error.message();
}

FileStamp replaceWith(int fd, const fs::path& temporary, const fs::path& target, const ReplaceOptions& options)
{
    if (::fsync(fd) != 0)
        throw fileFailure("cannot flush " + target.string(), errno);
    if (options.hooks.beforeReplace)
        options.hooks.beforeReplace(temporary);
    carryAccessAndOwnership(fd, target);
    // Checked last before the rename, so that the moment another program's
    // version could slip in between is as short as it can be.
    const std::optional<FileStamp> there = FileStamp::of(target);
    if (!options.expected.matches(there))
        throw FileChangedError(target);
    if (options.hooks.afterCheck)
        options.hooks.afterCheck(target);
    renameOnto(temporary, target, !there && !options.expected.allowsAny());
    if (options.hooks.afterReplace)
        options.hooks.afterReplace(target);
    // Taken now, not before: the rename moved the file's change time.
    const std::optional<FileStamp> written = FileStamp::ofOpen(fd);
    if (!written)
        throw replaceFailure(target, errno);
    syncFolder(target.parent_path());
    return *written;
}

} // namespace zorv::platform
