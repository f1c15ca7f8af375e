#pragma once

#include "audio/codec/AudioFileContents.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace zorv::ContentsWriter {

// Writes contents to a file in their own container: WAV and AIFF/AIFC
// through the own writers, everything else through the platform writer.
// The file is first written in full beside the destination and only then
// renamed over it, so a failure at any point leaves a file already there
// byte for byte as it was. Throws AudioFileError from the writers, or
// std::runtime_error with the system's reason when the file cannot be
// written.
void write(const AudioFileContents& contents, const std::filesystem::path& destination);

// The bytes written the same way: complete, or not at all.
void writeBytes(std::span<const uint8_t> bytes, const std::filesystem::path& destination);

} // namespace zorv::ContentsWriter
