#pragma once

#include "audio/codec/AudioFileContents.h"

#include <cstdint>
#include <filesystem>
#include <span>

// How a document, a selection or the codec tool saves contents: the writer
// is chosen by the contents' container, so a file goes back in its own
// format (a u-law WAV read through the platform stays a u-law WAV).
namespace zorv::ContentsWriter {

// Writes contents to a file in their own container: WAV and AIFF/AIFC
// through the own writers, everything else through the platform writer.
// The file is first written in full beside the destination and only then
// renamed over it, so a failure at any point leaves a file already there
// byte for byte as it was. Contents that cannot be saved in their own format
// (MPEG audio, see canSaveInPlace) are refused with
// AudioFileError::unsupported before anything is written. Throws
// AudioFileError from the writers, or std::runtime_error with the system's
// reason when the file cannot be written.
void write(const AudioFileContents& contents, const std::filesystem::path& destination);

// The bytes written the same way: complete, or not at all.
void writeBytes(std::span<const uint8_t> bytes, const std::filesystem::path& destination);

} // namespace zorv::ContentsWriter
