#pragma once

#include <filesystem>
#include <string>

namespace zorv::tool {

// The JSON object `info` prints for a file, read as the document reads it (the
// native reader, else the platform reader); throws AudioFileError (with the
// message the user would see) when neither can read it.
std::string infoJson(const std::filesystem::path& file);

// Reads `in` as the document reads it and writes it back unedited in its own
// format, through the writer a Save uses (ContentsWriter), to `out`; `out` is
// never left half-written. Throws AudioFileError, or std::runtime_error when
// the file cannot be written.
void roundTrip(const std::filesystem::path& in, const std::filesystem::path& out);

} // namespace zorv::tool
