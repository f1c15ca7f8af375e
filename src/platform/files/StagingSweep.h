#pragma once

#include <filesystem>

#include <sys/types.h>

namespace zorv::platform {

// The sweep of dead staging folders (LockedTemporary) that a new temporary
// runs in its folder first: a folder whose writer died goes when it is of
// this user, its lock can be taken, and it holds nothing but what its mark
// (StagingMark) lists, or nothing but a missing, empty or cut-short mark.
// Which folders count as dead: docs/ARCHITECTURE.md, "Staging folders and
// the sweep of dead ones".
class StagingSweep {
public:
    // Removes the temporaries in folder whose writers died, of this user
    // shown as owned by owner; leaves what it cannot remove silently.
    static void removeDeadIn(const std::filesystem::path& folder, uid_t owner);
};

} // namespace zorv::platform
