#pragma once

#include "ui/kit/DialogRunner.h"
#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/codec/AudioFileContents.h"
#include "audio/buffer/FrameRange.h"
#include "platform/files/FileReplacement.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace zorv {

// Save Selection As: the selected frames written to a new file beside the
// document's, in its own format when that can be written, else as WAV. The
// document itself (its file, contents, saved state) is left as it was.
namespace SelectionSaver {

// "Take 3 selection.wav" for the stem "Take 3" and the extension "wav".
std::string suggestedName(const std::string& fileStem, const std::string& extension);

// The panel's message for a format that cannot be written ("MP3 files
// can't be written: the selection is saved as WAV."); nothing otherwise.
std::optional<std::string> panelMessage(const AudioFileContents& contents);

// Writes the range of the buffer (no fades) as ClipWriter does. Throws
// AudioFileError::unsupported("no selection") without contents or range,
// else like ContentsWriter::write.
void write(const std::optional<AudioFileContents>& contents, const AudioEditorBuffer& buffer,
    std::optional<FrameRange> range, const std::filesystem::path& destination,
    const platform::ReplaceOptions& options = {});

// The command, from the document's state at the moment it is chosen.
struct Command {
    // The document's window; without one nothing happens.
    QWidget* window = nullptr;
    std::optional<AudioFileContents> contents;
    std::optional<std::filesystem::path> file;
    std::string fileStem;
    // The editor's selection and audio, read when they are needed: after the
    // equaliser question (which may have changed the audio) and when the
    // panel ends.
    std::function<std::optional<FrameRange>()> selection;
    std::function<AudioEditorBuffer()> buffer;
    // The equaliser question; true when the write goes on.
    std::function<bool()> confirmEq;
    DialogRunner run = runDialogModally;
    // Test seam: run by the writer around its final rename.
    platform::ReplaceHooks hooks;
    // Asked with the file the panel is about to answer, before its question
    // about replacing an existing file, and again with the file it answered:
    // true, having told the person over the panel or the window, when it may
    // not be written (it is open in a window).
    std::function<bool(QWidget& over, const std::filesystem::path& file)> refuse = {};
};

// Asks the equaliser question, offers "<stem> selection.<ext>" in the
// document's folder (refusing a file the person may not write, or one
// `refuse` turns down, before asking whether to replace it), writes the
// selection there over nothing but the version there when the panel was
// answered (asking, as Save does, when another program's arrived meanwhile)
// and shows a failure on the window.
// Answers the written file, or nothing when nothing was written.
std::optional<std::filesystem::path> run(const Command& command);

} // namespace SelectionSaver
} // namespace zorv
