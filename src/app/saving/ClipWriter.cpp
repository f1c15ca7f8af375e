#include "app/saving/ClipWriter.h"

#include "audio/file/ContentsWriter.h"
#include "audio/codec/AudioFileConversion.h"
#include "audio/codec/NativeWriter.h"

namespace zorv::ClipWriter {

std::string clipExtension(const AudioFileContents& contents, const std::optional<std::filesystem::path>& file)
{
    if (!contents.canSaveInPlace())
        return "wav";
    if (file) {
        // The part after the last dot of the name, as a path extension is
        // taken: a leading dot (".wav" alone) starts no extension.
        const std::string name = file->filename().string();
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0 && dot + 1 < name.size())
            return name.substr(dot + 1);
    }
    return contents.format.fileExtension;
}

void write(const AudioFileContents& contents, const AudioEditorBuffer& clip, const std::filesystem::path& destination,
    const platform::ReplaceOptions& options)
{
    if (contents.canSaveInPlace())
        ContentsWriter::write(AudioFileCodec::bareContents(contents, clip), destination, options);
    else
        ContentsWriter::writeBytes(
            AudioFileCodec::encodeWAV(clip, AudioFileCodec::exportEncoding(contents)), destination, options);
}

} // namespace zorv::ClipWriter
