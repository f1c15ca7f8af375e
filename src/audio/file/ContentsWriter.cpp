/*
 * Picks the writer by the contents' container: WAV and AIFF are encoded whole in memory and go
 * through writeBytes, while coreAudio contents go to the platform writer with the destination
 * itself.
 */
#include "audio/file/ContentsWriter.h"

#include "audio/codec/AudioFileError.h"
#include "audio/codec/NativeWriter.h"
#include "audio/sndfile/PlatformAudioFile.h"
#include "platform/files/AtomicFile.h"

#include <string_view>

namespace zorv::ContentsWriter {

platform::FileStamp writeBytes(std::span<const uint8_t> bytes, const std::filesystem::path& destination,
    const platform::ReplaceOptions& options)
{
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return platform::writeFileGuarded(destination, view, options);
}

platform::FileStamp write(const AudioFileContents& contents, const std::filesystem::path& destination,
    const platform::ReplaceOptions& options)
{
    if (!contents.canSaveInPlace())
        throw AudioFileError::unsupported(contents.format.typeName + " files can't be written");
    // Must come before the choice below, which takes every container other than wav for AIFF.
    if (contents.format.container == AudioContainer::coreAudio)
        return AudioFileCodec::writeCoreAudio(contents, destination, options);
    const bool wav = contents.format.container == AudioContainer::wav;
    // The encoding finishes before writeBytes is called, so an encoder that throws leaves the
    // destination untouched.
    return writeBytes(wav ? AudioFileCodec::writeWAVData(contents) : AudioFileCodec::writeAIFFData(contents),
        destination, options);
}

} // namespace zorv::ContentsWriter
