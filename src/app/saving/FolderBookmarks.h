#pragma once

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

namespace platform {
class UserDefaults;
} // namespace platform

// The folders the user granted writing in, kept under "folder_bookmarks":
// an array of data values, newest first, at most 100. On this system a
// bookmark is simply the folder's absolute path; it resolves while a folder
// is there, and an entry that no longer resolves stays in the list.
class FolderBookmarks {
public:
    static constexpr std::string_view defaultsKey = "folder_bookmarks";
    static constexpr std::size_t maxCount = 100;

    explicit FolderBookmarks(platform::UserDefaults& defaults);

    // The stored folders, newest first (entries of another kind are left out).
    std::vector<std::filesystem::path> folders() const;

    // Stores the folder first, dropping an older entry for the same folder
    // and every entry past the hundredth, in the list as the settings file
    // holds it when written.
    void remember(const std::filesystem::path& folder);

    // Starts access for every stored folder that covers `path` (itself or an
    // ancestor of it) and resolves, once per folder and run: start(resolving(covering(path))).
    void startCovering(const std::filesystem::path& path);

    // The stored folders that cover `path`, by their names alone.
    std::vector<std::filesystem::path> covering(const std::filesystem::path& path) const;
    // Those of the folders that resolve (are folders now), standardized:
    // the one step that asks the file system, so any thread.
    static std::vector<std::string> resolving(const std::vector<std::filesystem::path>& folders);
    // Starts access for the resolved folders, once per folder and run.
    static void start(const std::vector<std::string>& resolved);

    // The folders whose access was started in this run (standardized paths).
    // It only grows.
    static const std::set<std::string>& started();

    // Whether a grant of `folder` covers `path`: the folder is "/", the path
    // itself, or an ancestor of it ("/a/b" covers "/a/b/c", not "/a/bc").
    static bool covers(const std::filesystem::path& folder, const std::filesystem::path& path);

    // The absolute, lexically normal form without a trailing separator.
    // Tidying the text is sound here, unlike for a file to open: the key
    // only files a grant away and matches it again. Whether a folder may be
    // written is the system's own answer for the real path, never this one.
    static std::string standardized(const std::filesystem::path& path);

private:
    platform::UserDefaults& defaults_;
};

} // namespace zorv
