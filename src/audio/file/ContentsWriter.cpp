#include "audio/file/ContentsWriter.h"

#include "audio/codec/AudioFileError.h"
#include "audio/codec/NativeWriter.h"
#include "audio/platform/PlatformAudioFile.h"
#include "platform/AtomicFile.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace zorv::ContentsWriter {

void writeBytes(std::span<const uint8_t> bytes, const std::filesystem::path& destination)
{
    std::string reason;
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!platform::writeFileAtomically(destination, view, reason))
        throw std::runtime_error(reason);
}

void write(const AudioFileContents& contents, const std::filesystem::path& destination)
{
    if (!contents.canSaveInPlace())
        throw AudioFileError::unsupported(contents.format.typeName + " files can't be written");
    switch (contents.format.container) {
    case AudioContainer::wav:
        writeBytes(AudioFileCodec::writeWAVData(contents), destination);
        return;
    case AudioContainer::aiff:
    case AudioContainer::aifc:
        writeBytes(AudioFileCodec::writeAIFFData(contents), destination);
        return;
    case AudioContainer::coreAudio:
        AudioFileCodec::writeCoreAudio(contents, destination);
        return;
    }
}

} // namespace zorv::ContentsWriter
