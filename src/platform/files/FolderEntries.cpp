/*
 * Lists and empties a folder through its descriptor; removal works from a finished list of names,
 * so deleting entries cannot disturb the reading.
 */
#include "platform/files/FolderEntries.h"

#include "platform/files/FileDescriptor.h"

#include <cerrno>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace zorv::platform {

std::vector<std::string> entriesOf(int folder)
{
    std::vector<std::string> names;
    // closedir closes the descriptor under the listing, so it gets a duplicate and the caller's
    // stays open; both share one read position, hence the rewind.
    const int copy = ::dup(folder);
    DIR* listing = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!listing) {
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing))
        if (std::string_view name = entry->d_name; name != "." && name != "..")
            names.emplace_back(name);
    ::closedir(listing);
    return names;
}

void removeEverythingIn(int folder)
{
    for (const std::string& name : entriesOf(folder)) {
        // unlink refuses a folder (EISDIR on Linux, EPERM where POSIX lets it).
        if (::unlinkat(folder, name.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM))
            continue;
        // O_NOFOLLOW fails the open if a link took this name meanwhile, so the link's target is
        // not emptied.
        const FileDescriptor inner(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (inner.isOpen())
            removeEverythingIn(inner.get());
        ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
}

} // namespace zorv::platform
