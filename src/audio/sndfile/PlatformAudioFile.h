#pragma once

#include "audio/codec/AudioFileContents.h"
#include "platform/files/FileReplacement.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

// Every file the own WAV and AIFF/AIFC codec does not handle (FLAC, Ogg, MP3,
// CAF, ...), read and written through libsndfile. Contents read here have the
// container coreAudio and keep the reader's settings, so the file can be
// written again in its own format.
namespace zorv::AudioFileCodec {

// Settings key under which the library's own format code (major type and
// sample coding) is kept, so a file is written back exactly as it was read.
inline constexpr const char* sndfileFormatKey = "sndfileFormat"; // int64_t

// Decodes the whole file as 32-bit float. A FLAC file keeps what a save
// carries over (carriedFLACBlocks, and the ID3 tags around its stream).
// Throws AudioFileError::unreadable when the library cannot open it, when the
// path names no regular file, when the file changes while it is read, or
// when a FLAC file's metadata cannot be walked.
AudioFileContents readCoreAudio(const std::filesystem::path& file);

// The same for the file's bytes, already in memory; `file` names it (its
// extension gives the type name). FLAC streams libsndfile cannot open are
// decoded with libFLAC; of those deeper than 24 bits, the integer samples are
// kept as well (flacIntegers).
AudioFileContents readCoreAudio(std::span<const uint8_t> bytes, const std::filesystem::path& file);

// Test seams: `afterPlatformWrite` runs on the temporary file after the
// library's writer has closed it, before the check; `afterSplice` on a FLAC
// file once the kept metadata is spliced in, before that is checked. The
// seams of the final step are the options' (platform::ReplaceHooks).
struct PlatformWriteHooks {
    std::function<void(const std::filesystem::path&)> afterPlatformWrite;
    std::function<void(const std::filesystem::path&)> afterSplice;
};

// Writes the contents in the format their settings describe: into a file
// staged in a platform::LockedTemporary save folder, read back and checked
// (length, rate, channels), then handed to the shared final step; the checks
// before are the shared ones too (platform/files/FileReplacement.h), as the
// options ask. Answers the stamp of the file written. A FLAC file of a depth
// the library does not write (all but 8, 16 and 24 bits) is encoded by libFLAC
// at its own depth, every sample the editor left unchanged as it was read
// (beyond 24 bits through FlacIntegers). A FLAC file that fails the check is
// written again by the own verbatim encoder; the kept FLAC blocks and ID3
// tags are spliced into either, and the file is checked again to hold them
// all. A FLAC save that cannot keep a block is refused before anything is
// written. Throws AudioFileError (writeCheckFailed, unsupported,
// metadataNotKept),
// platform::WriteProtectedError, platform::FileChangedError, or
// std::runtime_error with the library's or system's reason.
platform::FileStamp writeCoreAudio(const AudioFileContents& contents, const std::filesystem::path& destination,
    const platform::ReplaceOptions& options = {}, const PlatformWriteHooks& hooks = {});

} // namespace zorv::AudioFileCodec
