#pragma once

#include "audio/codec/AudioFileContents.h"
#include "platform/files/FileReplacement.h"

#include <cstdint>
#include <filesystem>
#include <span>

// How a document, a selection or the codec tool saves contents: the writer
// is chosen by the contents' container, so a file goes back in its own
// format (a u-law WAV read through libsndfile stays a u-law WAV).
namespace zorv::ContentsWriter {

// Writes contents to a file in their own container: WAV and AIFF/AIFC
// through the own writers, everything else through libsndfile's writer.
// Both keep the file-safety rule (docs/ARCHITECTURE.md, "File safety")
// through the shared steps of platform/files/FileReplacement.h, as the
// options ask. Contents that cannot be saved in their own format (MPEG
// audio, see canSaveInPlace) are refused with AudioFileError::unsupported
// before anything is written. Answers the stamp of the file written. Throws
// AudioFileError from the writers, platform::WriteProtectedError,
// platform::FileChangedError, or std::runtime_error with the system's reason
// when the file cannot be written.
platform::FileStamp write(const AudioFileContents& contents, const std::filesystem::path& destination,
    const platform::ReplaceOptions& options = {});

// The bytes written the same way: complete, or not at all.
platform::FileStamp writeBytes(std::span<const uint8_t> bytes, const std::filesystem::path& destination,
    const platform::ReplaceOptions& options = {});

} // namespace zorv::ContentsWriter
