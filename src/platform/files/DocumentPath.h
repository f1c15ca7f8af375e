#pragma once

#include "platform/files/FileSystemDeadline.h"

#include <filesystem>

// The form in which a document holds its file, and which file that is.
namespace zorv::DocumentPath {

// The path made absolute against the current folder, naming the file the
// system opens for it. "." and ".." are taken as the system takes them:
// ".." is the parent of the folder the path so far leads to, after the
// symbolic links in it (so "sub/../x.wav", with "sub" a link to another
// folder's subfolder, is the x.wav beside that subfolder, never the one
// beside "sub"). Where the path so far leads to no folder, ".." is kept
// for the system to refuse, and so is "." after a file. Links with no ".."
// after them stay as named, and so does the rest of the text. In a current
// folder that was deleted, a path that leaves it through ".." is made
// absolute from the folder it leads to; any other relative path (which
// names nothing there) comes back as it was given. Every path
// entering the application passes through here before a document, a panel
// or the recent-documents list holds it, so that a file given as "take.wav"
// on the command line still names its folder once the current folder no
// longer matters.
std::filesystem::path absolute(const std::filesystem::path& file);

// Whether two paths name one file: the same device and inode (symbolic
// links followed) where both exist, the same absolute path where neither
// does. A hard link, a symbolic link and the file's own name are one file.
// Each is asked within the file system's patience (FileSystemDeadline.h),
// since every caller is a window; where one did not answer in time, only
// the same name counts as the same file.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);
// The same, with a's stamp as it was just asked (stampWithin), for a path
// compared with many.
bool sameFile(const std::filesystem::path& a, const platform::TimelyStamp& aStamp, const std::filesystem::path& b);
// The same, with both stamps as they were just asked: no file system is asked.
bool sameFile(const std::filesystem::path& a, const platform::TimelyStamp& aStamp, const std::filesystem::path& b,
    const platform::TimelyStamp& bStamp);

} // namespace zorv::DocumentPath
