#pragma once

#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/codec/AudioFileContents.h"
#include "audio/codec/AudioSaveFormat.h"
#include "audio/buffer/FrameRange.h"
#include "platform/files/FileReplacement.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zorv {

// What the editor holds at the moment of a save: the audio, the marker
// frames and the loop being kept.
struct SaveSource {
    AudioEditorBuffer buffer;
    std::vector<int64_t> markers;
    std::optional<FrameRange> loop;
};

// Writing a document back: the file's kept contents (chunks, position table,
// loop) rebuilt around the editor's audio, markers and loop, converted for a
// Save As, and written so that the file is replaced only when complete.
namespace DocumentSaver {

// Whether the file's own format cannot be written (MPEG audio), so a Save
// has to ask for another format.
bool needsSaveAs(const AudioFileContents& contents);

// The Save As panel's message for such a file: "MP3 files can't be written:
// choose a format."
std::string saveAsMessage(const AudioFileFormat& format);

// The position table for a file that keeps its stored loop: the loop's two
// slots take the loop's bounds, every other slot the next marker (0 once the
// markers run out). So each chunk field keeps pointing at the same marker or
// loop point.
std::vector<int64_t> positionsAroundLoop(const std::vector<int64_t>& markers, FrameRange loop,
    const AudioFileLoop& stored);

// The contents to write: the kept contents with the editor's audio, its
// markers and loop written into the position table (a loop the editor no
// longer has is removed first), converted to the Save As format when one is
// given, and a loop the contents lack added last (kept without it when the
// container cannot hold one).
AudioFileContents rebuilt(const AudioFileContents& kept, const SaveSource& source,
    const std::optional<AudioSaveFormat>& saveAs = std::nullopt);

// What a save wrote: the contents with an empty buffer (the samples stay in
// the editor), for the document to keep as its contents and to show their
// format, and the stamp of the file as written, for the document to know it
// by.
struct Saved {
    AudioFileContents contents;
    platform::FileStamp stamp;
};

// Rebuilds and writes the file, checked and replaced as the options ask
// (ContentsWriter::write). Throws AudioFileError (the detail "nothing to
// save" without contents, or the writers' errors),
// platform::WriteProtectedError, platform::FileChangedError or
// std::runtime_error with the system's reason; the file at `destination` is
// then untouched.
Saved save(const std::optional<AudioFileContents>& kept, const SaveSource& source,
    const std::filesystem::path& destination, const std::optional<AudioSaveFormat>& saveAs = std::nullopt,
    const platform::ReplaceOptions& options = {});

// Whether the editor may store loop points in a file of these contents: not
// for files written through the platform writer.
bool canStoreLoop(const AudioFileContents& contents);

} // namespace DocumentSaver
} // namespace zorv
