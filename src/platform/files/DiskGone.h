#pragma once

#include <filesystem>
#include <string>

namespace zorv::platform {

// The disk the folder of `file` (absolute) is on, as the kernel's list of
// mounts names it: asked of no disk, so never held by one that does not
// answer; "" where none is listed.
std::string diskOfFolder(const std::filesystem::path& file);

// Whether the disk of `file`, `before` as diskOfFolder named it then, is
// gone for good: no longer mounted there (taken away, lazily too: a share
// whose server went for good), or its file system answering a look at the
// folder within the patience as one that lost its disk does (a FUSE file
// system whose process ended: "Transport endpoint is not connected"; a
// network mount whose server no longer knows the folder; a device taken
// away). A disk that does not answer in time is not known to be gone. Any
// thread.
bool diskGone(const std::filesystem::path& file, const std::string& before);

} // namespace zorv::platform
