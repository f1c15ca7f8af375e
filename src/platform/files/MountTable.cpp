/*
 * Parses the kernel's mount listing into pairs of mount point and device, and answers from them
 * which disk a path is on. follow() resolves a path name by name in user space, asking diskOf()
 * about each name and telling the caller before lstat touches it. The table is a snapshot: mounts
 * made after now() are not seen.
 */
#include "platform/files/MountTable.h"

#include <sys/stat.h>

#include <deque>
#include <fstream>
#include <sstream>
#include <system_error>

namespace zorv::platform {

namespace fs = std::filesystem;

namespace {

// The links a path may go through, as the system allows (MAXSYMLINKS).
constexpr int kMostLinks = 40;

// A field of the table, its space, tab, newline and backslash written as
// octal escapes ("\040").
std::string unescaped(const std::string& field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // An escape needs three characters after the backslash: "\040" is read as octal 40, which
        // is 32, a space. A backslash without three octal digits after it is kept as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                text.push_back(char(std::stoi(digits, nullptr, 8)));
                i += 3;
                continue;
            }
        }
        text.push_back(field[i]);
    }
    return text;
}

// Whether `folder` is `path` or one of its leading folders.
bool leads(const std::string& folder, const std::string& path)
{
    if (folder == "/")
        return true;
    // The character after the prefix must be a slash, so "/mnt" leads "/mnt/a" but not "/mntx".
    // The root is answered above because it already ends in its slash.
    return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

} // namespace

MountTable MountTable::now()
{
    std::ifstream in("/proc/self/mountinfo");
    return fromListing(in);
}

MountTable MountTable::fromListing(std::istream& listing)
{
    MountTable table;
    std::string line;
    while (std::getline(listing, line)) {
        // id parent major:minor root mount-point ...
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        // A line with fewer than five fields is skipped.
        if (fields >> id >> parent >> device >> root >> point)
            table.mounts_.emplace_back(unescaped(point), device);
    }
    return table;
}

std::string MountTable::diskOf(const fs::path& path) const
{
    std::string disk;
    std::size_t longest = 0;
    for (const auto& [point, device] : mounts_) {
        const std::string& folder = point.native();
        // The last mounted at one point is the one seen there.
        if (leads(folder, path.native()) && folder.size() >= longest) {
            longest = folder.size();
            disk = device;
        }
    }
    return disk;
}

bool MountTable::follow(const fs::path& file, const std::function<bool(const std::string& disk)>& entering) const
{
    std::error_code error;
    const fs::path absolute = fs::absolute(file, error);
    if (error || !absolute.has_root_directory())
        return true;
    // The names still to resolve, without the leading root, which `at` stands for.
    std::deque<fs::path> rest(std::next(absolute.begin()), absolute.end());
    fs::path at = "/";
    int links = 0;
    while (!rest.empty()) {
        const fs::path name = rest.front();
        rest.pop_front();
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            // `at` holds no symbolic links by now, so dropping its last name gives the real
            // parent; the parent of "/" is "/" itself.
            at = at.parent_path();
            continue;
        }
        const fs::path next = at / name;
        // Must come before the lstat below, which is the call that may hang on that disk.
        if (!entering(diskOf(next)))
            return false;
        bool mountPoint = false;
        for (const auto& mount : mounts_)
            mountPoint = mountPoint || mount.first == next;
        struct stat info {};
        // A mount point skips the lstat and is entered as a folder; `info` then stays zeroed and
        // must not be read.
        if (!mountPoint && ::lstat(next.c_str(), &info) != 0)
            return true;
        if (!mountPoint && S_ISLNK(info.st_mode)) {
            const fs::path target = fs::read_symlink(next, error);
            if (error || ++links > kMostLinks)
                return true;
            if (target.has_root_directory())
                at = "/";
            const auto from = target.has_root_directory() ? std::next(target.begin()) : target.begin();
            // The target's names go before those left. With /a/link/b and link pointing to ../c,
            // `at` is still /a and the rest becomes "..", "c", "b", which ends at /c/b. An
            // absolute target starts again from "/".
            rest.insert(rest.begin(), from, target.end());
            continue;
        }
        at = next;
    }
    return true;
}

} // namespace zorv::platform
