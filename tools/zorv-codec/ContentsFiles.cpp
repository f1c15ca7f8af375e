#include "ContentsFiles.h"

#include "audio/codec/AudioFileCodec.h"
#include "audio/codec/MappedFile.h"

#include <stdexcept>

namespace zorv::tool {

namespace {

// Why the native reader answered nothing: the parser's own `unsupported`
// detail for a file it recognises, else that the file is no WAV or AIFF.
AudioFileError nativeRefusal(std::span<const uint8_t> bytes)
{
    try {
        const AudioFileCodec::Bytes view(bytes);
        if (view.size() >= 12 && view.fourCC(0) == "RIFF")
            AudioFileCodec::readWAV(bytes);
        else if (view.size() >= 12 && view.fourCC(0) == "FORM")
            AudioFileCodec::readAIFF(bytes, view.fourCC(8) == "AIFC");
    } catch (const AudioFileError& error) {
        return error;
    }
    return AudioFileError::unsupported("not a WAV, AIFF or AIFC file");
}

} // namespace

AudioFileContents readContentsFile(const std::filesystem::path& file)
{
    return parseMappedFile(file, [](std::span<const uint8_t> bytes) {
        std::optional<AudioFileContents> contents = AudioFileCodec::readNative(bytes);
        if (!contents)
            throw nativeRefusal(bytes);
        return std::move(*contents);
    });
}

} // namespace zorv::tool
