#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/codec/AudioFileContents.h"
#include "platform/files/FileReplacement.h"

#include <filesystem>
#include <optional>
#include <string>

// Files cut from a document (a selection, the slices): in the document's own
// container and format when that can be written, else as plain WAV.
namespace zorv::ClipWriter {

// The extension of such files: "wav" for a format that cannot be written;
// else the document file's own extension as it is spelled (Take.WAV gives
// "WAV"); else the format's extension.
std::string clipExtension(const AudioFileContents& contents, const std::optional<std::filesystem::path>& file);

// Writes `clip` with the document's format and
// structural chunks without markers or loop, or a bare WAV file in the
// export encoding when the format cannot be written. The destination is
// replaced only by a complete file, checked as the options ask. Throws like
// ContentsWriter::write.
void write(const AudioFileContents& contents, const AudioEditorBuffer& clip, const std::filesystem::path& destination,
    const platform::ReplaceOptions& options = {});

} // namespace zorv::ClipWriter
