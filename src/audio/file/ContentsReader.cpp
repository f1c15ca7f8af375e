#include "audio/file/ContentsReader.h"

#include "audio/codec/AudioFileError.h"
#include "audio/codec/MappedFile.h"
#include "audio/codec/NativeReader.h"
#include "audio/platform/PlatformAudioFile.h"

#include <optional>
#include <system_error>

namespace zorv::ContentsReader {

namespace {

// The file mapped for reading. A file that cannot be opened (a folder, no
// permission, gone) fails with the reading error a person is shown, carrying
// the system's reason ("Is a directory"), not the call that failed.
MappedFile mapForReading(const std::filesystem::path& file)
{
    try {
        return MappedFile(file);
    } catch (const std::system_error& error) {
        throw AudioFileError::unreadable(error.code().message());
    }
}

} // namespace

AudioFileContents read(const std::filesystem::path& file)
{
    std::optional<AudioFileContents> contents;
    {
        // The file is parsed in place; the mapping goes before the platform
        // reader opens the file again.
        const MappedFile mapped = mapForReading(file);
        contents = AudioFileCodec::readNative(mapped.bytes());
    }
    if (!contents)
        contents = AudioFileCodec::readCoreAudio(file);
    return std::move(*contents);
}

} // namespace zorv::ContentsReader
