#pragma once

#include "audio/codec/AudioFileContents.h"

#include <filesystem>

namespace zorv::tool {

// Reading and writing whole files with the native codec, for the commands
// that edit a file.

// The contents of a WAV, AIFF or AIFC file. Throws AudioFileError with the
// message a user would see: the parser's own reason for a file it recognises
// but cannot read, else that the file is no WAV or AIFF.
AudioFileContents readContentsFile(const std::filesystem::path& file);

// Writes the contents in their own container to `file`, through a temporary
// file beside it, so `file` is never left half-written. Throws AudioFileError
// when the contents cannot be encoded, std::runtime_error when the file
// cannot be written.
void writeContentsFile(const AudioFileContents& contents, const std::filesystem::path& file);

} // namespace zorv::tool
