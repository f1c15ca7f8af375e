#include "audio/file/ContentsReader.h"

#include "audio/codec/MappedFile.h"
#include "audio/codec/NativeReader.h"
#include "audio/sndfile/PlatformAudioFile.h"

#include <optional>

namespace zorv::ContentsReader {

AudioFileContents read(const std::filesystem::path& file)
{
    // The file is parsed in place; the platform reader decodes the same bytes.
    // A file that cannot be opened, or changes while it is read, fails with
    // the reading error a person is shown, with the system's reason.
    return parseMappedFile(file, [&](std::span<const uint8_t> bytes) {
        std::optional<AudioFileContents> contents = AudioFileCodec::readNative(bytes);
        if (!contents)
            contents = AudioFileCodec::readCoreAudio(bytes, file);
        return std::move(*contents);
    });
}

} // namespace zorv::ContentsReader
