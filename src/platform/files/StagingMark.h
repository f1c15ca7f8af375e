#pragma once

#include "platform/files/FileDescriptor.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace zorv::platform {

// The mark of a staging folder (LockedTemporary): a file ".zorv-staging"
// that begins with a line naming the folder by its own name (which lasts
// where its inode does not: FAT through FUSE numbers inodes anew at each
// mount, and whenever the kernel drops one from its cache), then lists each
// name its writers staged there, each closed by a NUL byte (a name can hold
// any other byte). Read by the sweep of dead folders (StagingSweep).
struct StagingMark {
    static constexpr const char* fileName = ".zorv-staging";

    // False where the mark is missing, empty or cut short in its first
    // line: its writer was killed, or the power cut, before it was whole on
    // disk, so nothing was staged and nothing but the mark may be there.
    bool written = false;
    // The names its writers staged.
    std::set<std::string> staged;

    // What the mark of the open folder, found in its parent as name, says;
    // nothing when it is no mark of this program's.
    static std::optional<StagingMark> read(int folder, std::string_view name);

    // Writes the mark into the folder just made, named name, listing staged
    // (a name or none), and answers it still open for the names staged
    // later: FAT through FUSE refuses to open a file it holds for writing
    // again. The mark and its entry in the folder are on disk before it
    // answers, so that after a power cut no file staged there is found
    // without its mark. Not open, with errno set, on failure.
    static FileDescriptor write(int folder, std::string_view name, std::string_view staged);

    // A staged name as the mark lists it.
    static std::string entry(std::string_view name);

    // Whether a writer may stage a file of that name: one name in the
    // folder, never the mark.
    static bool isStageable(std::string_view name);
};

} // namespace zorv::platform
