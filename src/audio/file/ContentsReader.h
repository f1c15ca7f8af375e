#pragma once

#include "audio/codec/AudioFileContents.h"

#include <filesystem>

// How a document and the codec tool read a file: the own WAV and AIFF/AIFC
// reader first, the platform reader for everything it leaves (other formats,
// encodings it does not decode). Contents read by the platform reader have the
// container coreAudio.
namespace zorv::ContentsReader {

// The file's contents. Throws AudioFileError::unreadable with the system's
// reason ("No such file or directory") when the file cannot be opened, the
// own reader's error for a WAV or AIFF it recognises but cannot read, else
// the platform reader's error.
AudioFileContents read(const std::filesystem::path& file);

} // namespace zorv::ContentsReader
