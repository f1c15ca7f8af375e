#pragma once

#include "platform/files/FileDescriptor.h"
#include "platform/files/LockedTemporary.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace zorv::platform {

// The making of a staging folder (LockedTemporary): made under a fresh name,
// opened, locked, made private to the user and marked (StagingMark); for an
// atomic write the file in it made too.
struct StagingFolder {
    static constexpr mode_t privateFileMode = 0600;
    static constexpr mode_t privateFolderMode = 0700;
    // The one file of an atomic write's folder.
    static constexpr const char* atomicFileName = "contents";

    FileDescriptor folder; // locked
    FileDescriptor mark; // a folder's, open for the names staged later
    FileDescriptor file;
    // Not made: another name is to be tried (the name was taken, the folder
    // made went, or its name no longer refers to it), or errno says why.
    bool tryAnother = false;

    // Makes the folder of kind at path (a name newName gave); on failure
    // the folder goes again.
    static StagingFolder make(const std::filesystem::path& path, LockedTemporary::Kind kind);

    // A fresh name of the shape of kind's folders:
    // ".zorv-save-<16 hex digits>", ".zorv-slices-<16 hex digits>".
    static std::string newName(LockedTemporary::Kind kind, std::mt19937_64& random);
    // Which kind of staging folder a name is the shape of, if any. Cheap
    // enough to run on every name of a large folder.
    static std::optional<LockedTemporary::Kind> kindOfName(std::string_view name);

    // Test seam: run with the path of each folder just made, before it is
    // opened (another writer's sweep may take it then).
    static inline std::function<void(const std::filesystem::path&)> afterMaking;
};

} // namespace zorv::platform
