/*
 * Rebuilds a document's kept contents around the edited audio, markers and loop, then writes them.
 * save() drives it: rebuilt() fills the position table, through positionsAroundLoop() where a
 * stored loop is kept, and converts before the writer gets the result. The functions share no
 * state, and the kept contents are copied, so a failed save leaves them as they were.
 */
#include "app/saving/DocumentSaver.h"

#include "audio/file/ContentsWriter.h"
#include "audio/codec/AudioFileConversion.h"
#include "audio/codec/AudioFileError.h"
#include "audio/codec/AudioFileLoopEditing.h"

#include <algorithm>

namespace zorv::DocumentSaver {

bool needsSaveAs(const AudioFileContents& contents)
{
    return !contents.canSaveInPlace();
}

std::string saveAsMessage(const AudioFileFormat& format)
{
    return format.typeName + " files can't be written: choose a format.";
}

// With markers 10 and 20, loop 5 to 50 and stored slots 1 and 2, the table has four entries: 10,
// 5, 50, 20.
std::vector<int64_t> positionsAroundLoop(const std::vector<int64_t>& markers, FrameRange loop,
    const AudioFileLoop& stored)
{
    // The table is sized for the markers and the loop; should the stored
    // indices lie beyond that (the editor dropped markers), it grows to hold
    // them rather than writing out of bounds.
    const int64_t size = std::max<int64_t>({int64_t(markers.size()) + 2, stored.start + 1, stored.end + 1});
    std::vector<int64_t> positions(size_t(size), 0);
    size_t nextMarker = 0;
    for (int64_t slot = 0; slot < size; ++slot) {
        if (slot == stored.start)
            positions[size_t(slot)] = loop.lower;
        else if (slot == stored.end)
            positions[size_t(slot)] = loop.upper;
        else if (nextMarker < markers.size())
            positions[size_t(slot)] = markers[nextMarker++];
    }
    return positions;
}

AudioFileContents rebuilt(const AudioFileContents& kept, const SaveSource& source,
    const std::optional<AudioSaveFormat>& saveAs)
{
    AudioFileContents contents = kept;
    contents.buffer = source.buffer;
    // With the stored loop gone no slots are reserved for it, so the markers alone make up the
    // table.
    if (!source.loop) {
        contents = AudioFileCodec::removingLoop(contents);
        contents.positions = source.markers;
    } else if (!contents.loop) {
        contents.positions = source.markers;
    } else {
        contents.positions = positionsAroundLoop(source.markers, *source.loop, *contents.loop);
    }
    if (saveAs)
        contents = AudioFileCodec::converted(contents, *saveAs);
    // Tested after the conversion, so that a loop goes into the contents in their final format,
    // and one still there is not added twice.
    if (!contents.loop && source.loop) {
        if (auto withLoop = AudioFileCodec::addingLoop(contents, *source.loop))
            contents = std::move(*withLoop);
    }
    return contents;
}

Saved save(const std::optional<AudioFileContents>& kept, const SaveSource& source,
    const std::filesystem::path& destination, const std::optional<AudioSaveFormat>& saveAs,
    const platform::ReplaceOptions& options)
{
    if (!kept)
        throw AudioFileError::unsupported("nothing to save");
    AudioFileContents contents = rebuilt(*kept, source, saveAs);
    const platform::FileStamp stamp = ContentsWriter::write(contents, destination, options);
    // Emptied only after the write, which needs the samples.
    contents.buffer = AudioEditorBuffer();
    return {std::move(contents), stamp};
}

bool canStoreLoop(const AudioFileContents& contents)
{
    return contents.format.container != AudioContainer::coreAudio;
}

} // namespace zorv::DocumentSaver
