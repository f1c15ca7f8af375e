#pragma once

#include "app/saving/SliceStaging.h"
#include "ui/kit/DialogRunner.h"
#include "audio/buffer/AudioEditorBuffer.h"
#include "audio/codec/AudioFileContents.h"
#include "audio/buffer/FrameRange.h"
#include "editor/AudioEditorNotice.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace zorv {

namespace platform {
class UserDefaults;
} // namespace platform

// The slicer's slices written one file each into "<stem>.slices" beside the
// document's file: "<name>-01.wav", "<name>-02.wav", ... Earlier audio files
// in that folder go to the Trash first, once the user agreed; only the
// user's own: another person's stop the export.
namespace SliceExporter {

// "<folder of file>/<fileStem>.slices".
std::filesystem::path sliceFolder(const std::filesystem::path& file, const std::string& fileStem);

// The file name of slice `index` (0-based) of `count`, without extension:
// "/" and ":" in the name become "-", then "-" and index + 1 zero-padded to
// the digits of the count, at least 2 ("Kick-01", "Kick-007" of 100).
std::string sliceFileStem(const std::string& name, int64_t index, int64_t count);

// Why slice files of this name cannot be written in the folder, as a
// message; nothing when they can. A NUL character, or a name too long once
// "-NN.<extension>" is added: the file system's limit less the room the
// Trash needs to take such a file later ("/" and ":" are replaced, above).
std::optional<std::string> nameProblem(const std::string& name, int64_t count, const std::string& extension,
    const std::filesystem::path& folder);

// Why the folder panel asks, naming the slices folder and its parent.
std::string permissionMessage(const std::filesystem::path& sliceFolder);

// The files in the folder with an audio extension the editor reads, in
// name order; nothing when the folder cannot be listed.
std::vector<std::filesystem::path> earlierAudioFiles(const std::filesystem::path& folder);

// Asks "Replace the slices in “<folder>”?" with "Replace" and "Cancel";
// true for "Replace".
bool askToReplace(QWidget* window, const std::filesystem::path& folder, int64_t fileCount,
    const DialogRunner& run = runDialogModally);

// The file names of `count` slices: sliceFileStem, ".", the extension.
std::vector<std::string> sliceFileNames(const std::string& name, int64_t count, const std::string& extension);

// Throws platform::WriteProtectedError when the person may not write a file
// the export would remove or write over: one of `replacing`, or a file in
// `folder` under one of `names`. An export leaves such files as a Save does.
void refuseWriteProtected(const std::filesystem::path& folder, const std::vector<std::string>& names,
    const std::vector<std::filesystem::path>& replacing);

// "Saved 1 slice to “Drums.slices”", "Saved 12 slices to “Drums.slices”".
std::string noticeText(int64_t sliceCount, const std::filesystem::path& folder);

// The editor's audio and slice fades at the moment of writing.
struct SliceAudio {
    AudioEditorBuffer buffer;
    int64_t fadeInSamples = 0;
    int64_t fadeOutSamples = 0;
};

// Creates the folder, writes each slice (cut, faded) as ClipWriter writes a
// clip, then moves `replacing` to the Trash in order and puts the new slices
// in place (SliceStaging). The first failure stops the export and is thrown,
// leaving the earlier files where they were and none of the new ones; a file
// another program put meanwhile at one of the names is left as it is
// (SliceStaging::replace). Answers the notice for the slicer bar.
AudioEditorNotice write(const AudioFileContents& contents, const std::optional<std::filesystem::path>& file,
    const std::vector<FrameRange>& slices, const std::string& name, const SliceAudio& audio,
    const std::filesystem::path& folder, const std::vector<EarlierFile>& replacing);

// The export as the slicer asks for it.
struct Export {
    // The document's window and file; without either nothing happens.
    QWidget* window = nullptr;
    std::optional<std::filesystem::path> file;
    std::string fileStem;
    std::optional<AudioFileContents> contents;
    std::vector<FrameRange> slices;
    std::string name;
    // Read after the equaliser question, which may change the audio.
    std::function<SliceAudio()> audio;
    // The equaliser question; true when the export goes on.
    std::function<bool()> confirmEq;
    // Asked when earlier audio files are in the folder; true to replace them.
    std::function<bool(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& files)>
        confirmReplace;
    platform::UserDefaults* defaults = nullptr;
    DialogRunner run = runDialogModally;
    // Why the system does not let this process write in a folder (0 when
    // it does); FolderAccess::folderWriteError when not given.
    std::function<int(const std::filesystem::path&)> writeError;
    // The files open in the editor's other windows. No file the export
    // would write over or move to the Trash may be one of them, nor the
    // document's own file, whatever name leads to it.
    std::vector<std::filesystem::path> openElsewhere;
    // Tells the person, over the window, that nothing is written as `file`
    // is open in a window: the document's own (own) or another.
    std::function<void(const std::filesystem::path& file, bool own)> tellOpen;
};

// Refuses a name the file system cannot take, asks the equaliser question,
// gets write access to the folder (an existing folder it may not write is
// reported, not asked for), refuses earlier files of another person's
// (naming whose: in this person's Trash they could not get at them) and
// those the Trash cannot take, files open in a window and write-protected
// files it would replace, asks before replacing earlier files, writes the
// slices and shows a failure on the window. Answers the notice when every
// slice was written. Every look at the disk before the question runs off the
// main thread, the windows answering meanwhile, for as long as the disk
// answers each of its calls within the file system's patience: a slow disk
// is waited for, however long the look takes in all; where one call is not
// answered in time the export is refused at once, saying so, with nothing
// staged or moved. The looks cost about a stat per file, on one thread, and
// the open files asked about once.
std::optional<AudioEditorNotice> run(const Export& request);

} // namespace SliceExporter
} // namespace zorv
