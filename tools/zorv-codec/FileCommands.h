#pragma once

#include "audio/codec/AudioFileContents.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::tool {

// Reads a file as the document does (ContentsReader). `reader` becomes
// "native" or "platform".
AudioFileContents readDocumentFile(const std::filesystem::path& file, std::string& reader);

// addloop START END IN OUT, removeloop IN OUT, convert ID IN OUT and
// encode-flac IN OUT. Throws FileCommandUsageError for wrong arguments.
void runFileCommand(std::string_view command, const std::vector<std::string_view>& args);

bool isFileCommand(std::string_view command);

std::string fileCommandsUsage();

struct FileCommandUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace zorv::tool
