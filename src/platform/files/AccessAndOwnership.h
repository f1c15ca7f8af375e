#pragma once

#include <filesystem>
#include <optional>

#include <sys/types.h>

// Who may read and write a file that a write replaces, carried over to the
// file that takes its place; for a new file, what any program making a file
// in that folder gets.
namespace zorv::platform {

// Gives the complete staged file, open as fd, what the file at target has:
// its owner where the process may set it (as root), else the file becomes
// the writer's; its group; its access ACL; its extended attributes; its mode.
// With no file at target: what a file made there now with open(…, 0666)
// gets (see docs/ARCHITECTURE.md, "Replacing a file and keeping its rights").
// Throws std::runtime_error naming target ("cannot replace /music/take.wav:
// cannot keep its access list: Operation not supported") when something
// that limits who may read the file cannot be carried over, when its mode
// cannot be set where the file system keeps modes (see keepsNoModes), when a
// new file cannot have its set-group-ID folder's group, or (LostRightsError)
// when an owner or group that cannot be kept would change what anybody may
// do with the file (see KeptRights.h); the staged file is then still
// readable by its writer alone.
void carryAccessAndOwnership(int fd, const std::filesystem::path& target);

// The same refusal of an owner or group that cannot be kept, made before
// anything is written, judged on a nameless file made in target's folder
// as the staged file will be (nothing where the file system makes none).
void refuseLostRightsBeforeWriting(const std::filesystem::path& target);

// Whether error, from a change of the mode or ACL (or, given `group`, the
// group) of a file or folder this process made, shows a file system that
// keeps no modes, so that what it gives its files stands. The rule is
// docs/ARCHITECTURE.md's "File systems that keep no modes".
bool keepsNoModes(int error, std::optional<gid_t> group = std::nullopt);

} // namespace zorv::platform
