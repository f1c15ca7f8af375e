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

// The one rule for a file system that keeps no modes, groups or ACLs of its
// own, for a file or folder this process made whose change failed with
// error: then what the file system gives its files stands, for ours as for
// any program's. It has no such call (ENOSYS, as FAT through FUSE answers,
// or EOPNOTSUPP), or it refuses (EPERM) a change the kernel lets a file's
// maker make where files keep them: its mode or ACL (FAT refuses a mode it
// cannot hold; one shared through FUSE shows every file as its mount's
// owner's, so the kernel refuses everybody else), or the group `group` where
// the maker is in it (or root). EPERM for a group the maker is not in is the
// kernel's own refusal; any other error is a real one.
bool keepsNoModes(int error, std::optional<gid_t> group = std::nullopt);

} // namespace zorv::platform
