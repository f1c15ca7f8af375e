#pragma once

#include "audio/codec/AudioFileContents.h"

#include <filesystem>

namespace zorv::tool {

// Reading whole files with the native codec only, for the commands that work
// on WAV and AIFF alone (stretch, spectral, loops and slices).

// The contents of a WAV, AIFF or AIFC file. Throws AudioFileError with the
// message a user would see: the parser's own reason for a file it recognises
// but cannot read, else that the file is no WAV or AIFF.
AudioFileContents readContentsFile(const std::filesystem::path& file);

} // namespace zorv::tool
