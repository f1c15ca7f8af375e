#pragma once

#include <filesystem>

// Who may read and write a file that a write replaces, carried over to the
// file that takes its place; for a new file, what any program making a file
// in that folder gets.
namespace zorv::platform {

// Gives the complete staged file, open as fd, what the file at target has:
// its owner where the process may set it (as root), else the file becomes
// the writer's; its group; its access ACL; its extended attributes; its mode.
// With no file at target: what a file made there now with open(…, 0666)
// gets: the folder's group where it is set-group-ID (else the writer's), the
// folder's default ACL where it has one, else 0666 less the umask.
// Throws std::runtime_error naming target ("cannot replace /music/take.wav:
// cannot keep its access list: Operation not supported") when something
// that limits who may read the file cannot be carried over, or when an owner
// or group that cannot be kept would change what anybody may do with the
// file (see KeptRights.h); the staged file is then still readable by its
// writer alone.
void carryMetadata(int fd, const std::filesystem::path& target);

// The same refusal of an owner or group that cannot be kept, made before
// anything is written, judged on a nameless file made in target's folder
// as the staged file will be (nothing where the file system makes none).
void refuseLostRightsBeforeWriting(const std::filesystem::path& target);

// Whether a chmod or chown that failed with error says only that the file
// system keeps no modes or owners of its own (FAT through FUSE answers
// ENOSYS, others EOPNOTSUPP, or EPERM for a mode they cannot hold): what it
// gives its files then stands, for ours as for any program's.
bool keepsNoModes(int error);

} // namespace zorv::platform
