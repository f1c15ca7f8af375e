/*
 * Keeps the folders a user granted as byte strings in a settings array and matches them against a
 * path by text. startCovering chains three steps: covering filters the stored list by name,
 * resolving keeps those that are directories now, and start adds them to a set held for the whole
 * process. Paths go through standardized before they are stored, compared or started, so one
 * folder spelled two ways meets as one string. That set is shared by all FolderBookmarks objects,
 * so calls to start and reads of started need to stay on one thread.
 */
#include "app/saving/FolderBookmarks.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/files/EachAnswered.h"

#include <optional>
#include <system_error>

namespace zorv {

namespace {

using platform::DefaultsValue;

std::set<std::string>& startedFolders()
{
    static std::set<std::string> folders;
    return folders;
}

std::optional<std::string> bookmarkPath(const DefaultsValue& entry)
{
    const DefaultsValue::Bytes* bytes = entry.get<DefaultsValue::Bytes>();
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

DefaultsValue bookmark(const std::string& path)
{
    return DefaultsValue(DefaultsValue::Bytes(path.begin(), path.end()));
}

} // namespace

FolderBookmarks::FolderBookmarks(platform::UserDefaults& defaults)
    : defaults_(defaults)
{
}

std::string FolderBookmarks::standardized(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        absolute = path;
    // "/a/b/../c/" becomes "/a/c/" here and "/a/c" after the loop. The size test keeps "/" from
    // being trimmed to an empty string.
    std::string text = absolute.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

bool FolderBookmarks::covers(const std::filesystem::path& folder, const std::filesystem::path& path)
{
    const std::string grant = standardized(folder);
    const std::string target = standardized(path);
    // The root needs its own test: with the slash added it would be "//", which "/a" does not
    // start with.
    return grant == "/" || grant == target || target.starts_with(grant + "/");
}

const std::set<std::string>& FolderBookmarks::started()
{
    return startedFolders();
}

std::vector<std::filesystem::path> FolderBookmarks::folders() const
{
    std::vector<std::filesystem::path> result;
    for (const DefaultsValue& entry : defaults_.array(defaultsKey).value_or(DefaultsValue::Array{})) {
        if (const auto path = bookmarkPath(entry))
            result.emplace_back(*path);
    }
    return result;
}

void FolderBookmarks::remember(const std::filesystem::path& folder)
{
    defaults_.change(defaultsKey, platform::DefaultsChange::putFirst(bookmark(standardized(folder)), maxCount));
}

void FolderBookmarks::startCovering(const std::filesystem::path& path)
{
    start(resolving(covering(path)));
}

std::vector<std::filesystem::path> FolderBookmarks::covering(const std::filesystem::path& path) const
{
    std::vector<std::filesystem::path> result;
    for (const std::filesystem::path& folder : folders())
        if (!folder.empty() && covers(folder, path))
            result.push_back(folder);
    return result;
}

std::vector<std::string> FolderBookmarks::resolving(const std::vector<std::filesystem::path>& folders)
{
    std::vector<std::string> result;
    for (const std::filesystem::path& folder : platform::eachAnswered(folders)) {
        std::error_code error;
        // The overload with an error code makes a missing or unreadable folder count as not
        // resolving instead of throwing.
        if (std::filesystem::is_directory(folder, error))
            result.push_back(standardized(folder));
    }
    return result;
}

void FolderBookmarks::start(const std::vector<std::string>& resolved)
{
    // There is no sandbox to open here: starting access is the bookkeeping
    // alone, and a bookmark never goes stale, so nothing is written back.
    startedFolders().insert(resolved.begin(), resolved.end());
}

} // namespace zorv
