#pragma once

// Permission bits in tests: a umask for a while, and a file's mode.

#include <sys/stat.h>

#include <filesystem>

namespace zorv::test {

// Sets the process's umask for its lifetime.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : saved_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(saved_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t saved_;
};

// The permission bits of what path names, links not followed; 0 when
// nothing is there.
inline mode_t modeOf(const std::filesystem::path& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Whether another user could open the file at path for reading if they
// could reach `folder`, which holds it (directly or further down): the file
// grants others (group or world) reading, and every folder between it and
// `folder` grants them passage.
inline bool othersCanRead(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    if ((modeOf(path) & 0044) == 0)
        return false;
    for (std::filesystem::path between = path.parent_path(); between != folder && between != between.parent_path();
         between = between.parent_path())
        if ((modeOf(between) & 0011) == 0)
            return false;
    return true;
}

} // namespace zorv::test
