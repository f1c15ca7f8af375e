#pragma once

#include <filesystem>

// The form in which a document holds its file.
namespace zorv::DocumentPath {

// The path made absolute against the current folder and normalised ("." and
// ".." parts and doubled slashes gone; symbolic links are kept as named).
// Every path entering the application passes through here before a document,
// a panel or the recent-documents list holds it, so that a file given as
// "take.wav" on the command line still names its folder once the current
// folder no longer matters.
std::filesystem::path absolute(const std::filesystem::path& file);

} // namespace zorv::DocumentPath
