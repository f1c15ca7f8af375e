#include "platform/files/DocumentPath.h"

#include "platform/files/FileStamp.h"
#include "platform/files/FileSystemDeadline.h"

#include <optional>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace zorv::DocumentPath {

namespace fs = std::filesystem;

namespace {

// The name of the folder a relative path leads to from the current folder,
// when it still has one: the kernel's name for it (/proc/self/fd), taken only
// where that name leads to the same folder (a deleted one's ends in
// " (deleted)" and leads nowhere, or elsewhere).
std::optional<fs::path> folderNamed(const fs::path& relative)
{
    const int fd = ::open(relative.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::error_code error;
    const fs::path name = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    const auto opened = platform::FileStamp::ofOpen(fd);
    ::close(fd);
    const auto named = error ? std::nullopt : platform::FileStamp::of(name);
    if (!name.is_absolute() || !opened || !named || opened->device != named->device || opened->inode != named->inode)
        return std::nullopt;
    return name;
}

// A relative path from a current folder that was deleted, which has no name:
// nothing can be found in it any more, but a path that leaves it through ".."
// names a folder that may still have one. The leading "." and ".." parts are
// replaced by that folder's name; nothing when it has none.
std::optional<fs::path> fromDeletedFolder(const fs::path& file)
{
    fs::path leading;
    fs::path rest;
    for (const fs::path& part : file) {
        if (rest.empty() && (part == "." || part == ".."))
            leading /= part;
        else
            rest /= part;
    }
    if (leading.empty() || leading.lexically_normal() == ".")
        return std::nullopt;
    const std::optional<fs::path> folder = folderNamed(leading);
    if (!folder)
        return std::nullopt;
    return rest.empty() ? *folder : *folder / rest;
}

} // namespace

std::filesystem::path absolute(const std::filesystem::path& file)
{
    if (file.empty())
        return file;
    std::error_code error;
    const fs::path made = fs::absolute(file, error);
    if (error) {
        const std::optional<fs::path> named = fromDeletedFolder(file);
        return named ? DocumentPath::absolute(*named) : file;
    }
    fs::path result = made.root_path();
    for (const fs::path& part : made.relative_path()) {
        std::error_code unresolved;
        // "." is the folder itself, but after a file it is the system's
        // "not a directory".
        if (part == "." && !(fs::exists(result, unresolved) && !fs::is_directory(result, unresolved)))
            continue;
        if (part == "..") {
            const fs::path folder = fs::canonical(result, unresolved);
            if (!unresolved && fs::is_directory(folder, unresolved)) {
                result = folder.parent_path();
                continue;
            }
        }
        result /= part;
    }
    return result;
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    return sameFile(a, platform::stampWithin(a), b);
}

bool sameFile(const std::filesystem::path& a, const platform::TimelyStamp& first, const std::filesystem::path& b)
{
    return sameFile(a, first, b, platform::stampWithin(b));
}

bool sameFile(const std::filesystem::path& a, const platform::TimelyStamp& first, const std::filesystem::path& b,
    const platform::TimelyStamp& second)
{
    // The paths a document or a panel holds are absolute already, so their
    // names compare without asking the file system that did not answer.
    if (!first.answered || !second.answered)
        return a == b;
    if (first.stamp && second.stamp)
        return first.stamp->device == second.stamp->device && first.stamp->inode == second.stamp->inode;
    return !first.stamp && !second.stamp && DocumentPath::absolute(a) == DocumentPath::absolute(b);
}

} // namespace zorv::DocumentPath
