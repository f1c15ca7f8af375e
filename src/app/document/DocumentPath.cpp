/*
 * Turns paths into one absolute form and tells whether two paths name one file. Parts are resolved
 * left to right against the disk, so the result depends on what exists at the call.
 */
#include "app/document/DocumentPath.h"

#include "platform/files/FileStamp.h"

#include <system_error>

namespace zorv::DocumentPath {

namespace fs = std::filesystem;

std::filesystem::path absolute(const std::filesystem::path& file)
{
    if (file.empty())
        return file;
    std::error_code error;
    const fs::path made = fs::absolute(file, error);
    if (error)
        return file;
    fs::path result = made.root_path();
    for (const fs::path& part : made.relative_path()) {
        std::error_code unresolved;
        // "." is the folder itself, but after a file it is the system's
        // "not a directory".
        if (part == "." && !(fs::exists(result, unresolved) && !fs::is_directory(result, unresolved)))
            continue;
        // The parent is taken from the resolved folder: with /a/link pointing to /b/c, /a/link/..
        // becomes /b. Where no folder resolves, the ".." stays in the path.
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
    const auto first = platform::FileStamp::of(a);
    const auto second = platform::FileStamp::of(b);
    if (first && second)
        return first->device == second->device && first->inode == second->inode;
    // One stamp alone means different files; with neither, the paths decide.
    return !first && !second && DocumentPath::absolute(a) == DocumentPath::absolute(b);
}

} // namespace zorv::DocumentPath
