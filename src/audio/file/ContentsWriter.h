#pragma once

#include "audio/codec/AudioFileContents.h"
#include "platform/files/FileReplacement.h"

#include <cstdint>
#include <filesystem>
#include <span>

// How a document, a selection or the codec tool saves contents: the writer
// is chosen by the contents' container, so a file goes back in its own
// format (a u-law WAV read through the platform stays a u-law WAV).
namespace zorv::ContentsWriter {

// Writes contents to a file in their own container: WAV and AIFF/AIFC
// through the own writers, everything else through the platform writer.
// Both end alike (platform/files/FileReplacement.h): the file is first written in
// full beside the destination, private to the user, and only then renamed
// over it, so a failure at any point leaves a file already there byte for
// byte as it was; a symbolic link is followed; a file the person may not
// write is refused before anything is written (platform::WriteProtectedError);
// and with options.expected, a destination that another program changed
// meanwhile is left as it is (platform::FileChangedError). Contents that
// cannot be saved in their own format (MPEG audio, see canSaveInPlace) are
// refused with AudioFileError::unsupported before anything is written.
// Answers the stamp of the file written. Throws AudioFileError from the
// writers, or std::runtime_error with the system's reason when the file
// cannot be written.
platform::FileStamp write(const AudioFileContents& contents, const std::filesystem::path& destination,
    const platform::ReplaceOptions& options = {});

// The bytes written the same way: complete, or not at all.
platform::FileStamp writeBytes(std::span<const uint8_t> bytes, const std::filesystem::path& destination,
    const platform::ReplaceOptions& options = {});

} // namespace zorv::ContentsWriter
