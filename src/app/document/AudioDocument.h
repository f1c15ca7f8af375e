#pragma once

#include "app/document/AudioDocumentInfo.h"
#include "ui/kit/DialogRunner.h"
#include "app/document/DocumentPlayer.h"
#include "app/document/DocumentWindow.h"
#include "audio/codec/AudioFileContents.h"
#include "dsp/eq/EqModel.h"
#include "editor/AudioEditorModel.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/FileStamp.h"
#include "platform/files/FileSystemDeadline.h"
#include "platform/threads/Dispatch.h"
#include "settings/EditorCommand.h"
#include "settings/Shortcut.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// One open audio file: the decoded file contents, the editor model holding
// its samples, the equaliser model, the status text and the edited mark, the
// document's side of playback and of the live equaliser, and the dispatcher
// of every editor command that reaches it.
//
// Made by the document controller (or AudioDocument::create) and held by
// shared_ptr: the playback engine holds it weakly as its client, and every
// callback it installs on its models and every timer it starts holds it
// weakly and does nothing once it is gone. Main thread only, but for
// readContents(), which may run on any thread.
//
// The work is split over files by idea: AudioDocument.cpp (creation, callback
// wiring, closing), AudioDocumentReading.cpp (reading, loading the model,
// revert, the edited mark, the status text, the save path's hand-back),
// AudioDocumentPlayback.cpp, AudioDocumentEq.cpp, AudioDocumentCommands.cpp
// (perform, enabling, menu items, dialog keys), DocumentCommandTable.cpp
// (each command's test and action, one entry per command) and
// AudioDocumentSaving.cpp (the writing commands over the save path).
//
// ---- What the save path reads and calls (kept stable) ----------------------
// contents()        the decoded file as read (or as last written): format,
//                   chunks, positions, loop, platform settings, FLAC blocks.
//                   Its buffer is EMPTY once the model holds the samples: take
//                   the audio from model().buffer, the markers from
//                   model().markerFrames and the loop from model().loopPoints.
// model(), eq()     the editor model and the equaliser model.
// info().format     the format shown in the status line.
// fileURL(), fileStem(), displayName()
// window()          the document window, or nullptr (then panels and sheets
//                   are skipped, as without a window).
// eqPending(), applyEq()   the equaliser confirmation's question and answer.
// isDocumentEdited(), savedVersion()
// didWrite(contents, destination, stamp)   after a successful write: stores
//                   the written contents (buffer emptied), the new file URL
//                   and the stamp of the file written, canStoreLoop,
//                   info.format and the saved version, and clears the
//                   edited mark.
class AudioDocument final : public PlaybackEngine::Client, public std::enable_shared_from_this<AudioDocument> {
public:
    using WindowFactory = std::function<std::unique_ptr<DocumentWindow>(AudioDocument&)>;

    // The analyser's block: every poll hands it exactly this many samples.
    static constexpr std::size_t eqBlockSize = 4096;
    // Silent polls fed to the analyser after the audio stops (3 s at 30 a second).
    static constexpr int64_t eqSilentPolls = 90;
    static constexpr double eqPollSeconds = 1.0 / 30;
    static constexpr const char* noAudioDetail = "the file has no audio";

    // A new document without a file: models made, callbacks installed, the
    // time unit seeded from the preference.
    static std::shared_ptr<AudioDocument> create(DocumentPlayer& player = EnginePlayer::shared(),
                                                 platform::UserDefaults& defaults = platform::UserDefaults::standard());
    ~AudioDocument() override;
    AudioDocument(const AudioDocument&) = delete;
    AudioDocument& operator=(const AudioDocument&) = delete;

    // ---- Reading (AudioDocumentReading.cpp) --------------------------------
    // Decodes a whole file: the own codec on the mapped file, the platform
    // reader for what the own codec does not claim. Throws AudioFileError
    // (also "The file could not be read: the file has no audio." for a file
    // without a frame) or the system's error. Any thread.
    static AudioFileContents readContents(const std::filesystem::path& file);
    // Takes freshly read contents for a file (held as an absolute path) and
    // the file's stamp taken before it was read. When the window exists
    // already (a revert), the model is loaded at once.
    void adoptRead(const std::filesystem::path& file, AudioFileContents contents, std::optional<platform::FileStamp> stamp);
    // readContents, then adoptRead. Throws as readContents.
    void read(const std::filesystem::path& file);
    // Loads the model, then makes the window (nothing when the factory is empty).
    void makeWindowControllers(const WindowFactory& factory);
    // Re-reads the file as long work: the model starts afresh (playback
    // stopped, history emptied) and the edited mark clears. Throws as
    // readContents and leaves the document as it was then. Needs a file URL.
    void revertToSaved();
    // The Revert command: asks first, as the edits and their undo history go;
    // on Revert re-reads the file (an error is presented), on Cancel nothing
    // changes.
    void revertDocumentToSaved();
    // Stops own playback and the equaliser poll; the window goes.
    void close();

    const std::optional<AudioFileContents>& contents() const { return contents_; }
    const std::optional<std::filesystem::path>& fileURL() const { return fileURL_; }
    // The file's name; without a file, the name set ("Untitled" until set).
    std::string displayName() const;
    void setDisplayName(std::string name) { displayName_ = std::move(name); }
    // The file name without its extension; without a file, the display name without it.
    std::string fileStem() const;
    // "WAV · 16-bit · 44.1 kHz · Mono · 3.500 s"; empty while no format is known.
    std::string statusText() const;
    // The file was changed or replaced on disk since the document read or
    // last wrote it (by stamp). A file that is gone counts as unchanged:
    // writing it loses nothing of anybody's. Asked within the file system's
    // patience (FileSystemDeadline.h): one that does not answer in time
    // counts as no change known.
    bool fileChangedOnDisk() const;

    // ---- Edited mark ------------------------------------------------------
    bool isDocumentEdited() const { return edited_; }
    int64_t savedVersion() const { return savedVersion_; }
    // Edited = the model's content version differs from the saved one.
    void updateEditedState();
    // After a successful write of `written` to `destination` (see above),
    // whose file as written has `stamp`.
    void didWrite(AudioFileContents written, const std::filesystem::path& destination,
                  std::optional<platform::FileStamp> stamp);

    AudioEditorModel& model() { return *model_; }
    const AudioEditorModel& model() const { return *model_; }
    EqModel& eq() { return *eq_; }
    const EqModel& eq() const { return *eq_; }
    AudioDocumentInfo& info() { return info_; }
    const AudioDocumentInfo& info() const { return info_; }
    DocumentWindow* window() const { return window_.get(); }

    // ---- Saving (AudioDocumentSaving.cpp) ---------------------------------
    // Each asks the equaliser question first. Panels and alerts appear on the
    // window's widget(); without one only a Save in place writes.
    // Save: in place, or through the Save As panel for a file whose format
    // cannot be written (or that has no file yet).
    void saveDocument();
    // Save As: the panel with its format chooser, then the write.
    void runSaveAsPanel();
    // Save Selection As: the selection to a new file; the document stays as it was.
    void runSaveSelectionPanel();
    // The slicer's export (the model's onSaveSlices): one file per slice into
    // "<stem>.slices" beside the file; its notice goes to the slicer bar.
    void saveSlices(const std::vector<FrameRange>& slices, const std::string& name);
    // The equaliser question; true when the write goes on.
    bool confirmEqBeforeSaving();
    // Runs the save panels and alerts (modal to the window); tests answer them.
    DialogRunner runDialog = runDialogModally;
    // Test seam: run by the writer of Save, Save As and Save Selection around
    // its final rename.
    platform::ReplaceHooks saveHooks;

    // ---- Playback (AudioDocumentPlayback.cpp) -----------------------------
    // The engine plays, for this document.
    bool ownPlaybackRunning() const;
    void stopOwnPlayback();
    // Plays what the editor state asks for: the loop being edited, the file
    // loop, the selection or the whole file.
    void startPlayback();
    // One range (a slice) from its start, with the slice fades.
    void play(FrameRange range, bool loop);
    void playLoop(FrameRange loop, int64_t from, int64_t crossfade);
    // The edited loop from one second before its end.
    void playJoint();
    void audioChanged();
    // The play/stop command: asks the model's preview callback for the other state.
    void togglePlayback();
    bool playbackFollowsFileLoop() const { return playbackFollowsFileLoop_; }
    bool playbackIsOneShot() const { return playbackIsOneShot_; }

    void playbackStarted() override;
    void playbackPeak(float peak) override;
    void playbackPosition(std::optional<double> frame) override;

    // ---- Equaliser (AudioDocumentEq.cpp) ----------------------------------
    // The settings to hear: the equaliser's while it is on, else none.
    std::optional<EqSettings> playbackEq() const;
    // The equaliser is on and not transparent: heard but not in the audio.
    bool eqPending() const;
    void eqToggled(bool on);
    void pollEqAnalyzer();
    // Writes the equaliser into the audio, resets it and switches it off.
    void applyEq();
    bool eqPolling() const { return eqPoll_.isActive(); }
    int64_t eqIdlePolls() const { return eqIdlePolls_; }

    // ---- Commands (AudioDocumentCommands.cpp) -----------------------------
    // Beeps for a disabled command; otherwise closes an open value dialog
    // without applying it and runs the command.
    void perform(EditorCommand command);
    bool isEnabled(EditorCommand command) const;
    // What a command's menu item shows beyond its enabled state.
    struct MenuDecoration {
        std::optional<std::string> title; // "Play" / "Stop"
        std::optional<bool> checked;      // the check mark of a mode
    };
    MenuDecoration menuDecoration(EditorCommand command) const;
    // The raw value of a command menu item: performs it; other text: nothing.
    void performEditorCommand(std::string_view rawValue);
    // A key pressed while a value dialog is open; true when it was consumed.
    bool handleDialogKey(const Shortcut& pressed, std::string_view characters, bool fieldFocused);

    // Installed by the document controller: the open panel of the application.
    std::function<void()> onOpenPanel;
    // Installed by the document controller: whether another open document
    // holds this file (then a Save As must not write over it).
    std::function<bool(const std::filesystem::path& file)> isFileOpenElsewhere;
    // Installed by the document controller: the files the other open
    // documents hold.
    std::function<std::vector<std::filesystem::path>()> filesOpenElsewhere;
    // Installed by the document controller: told the new file after a Save As
    // wrote it and the document took it (also the Save that had to ask for a
    // new file). Not told of Save Selection or the slice export, which leave
    // the document where it was.
    std::function<void(const std::filesystem::path& file)> onSavedAs;
    // Installed by the window: shows an error of a command (revert). Without
    // it the message goes to the log.
    std::function<void(const std::string& message)> onPresentError;
    void presentError(const std::string& message);

private:
    struct Token {};

public:
    AudioDocument(Token, DocumentPlayer& player, platform::UserDefaults& defaults);

private:
    void installCallbacks();
    void installPlaybackCallbacks();
    void installEqCallbacks();
    void loadModel();
    void loopToggled(bool looping);
    void loopPointsChanged();
    QWidget* windowWidget() const;
    void showSaveAsPanel();
    bool confirmSavingOverChangedFile();
    // Whether the file as its file system answered differs from the one the
    // document read or wrote; nothing known (no answer, no file) is no change.
    bool changedOnDisk(const platform::TimelyStamp& now) const;
    // What the writer of Save and Save As is given: the version it may
    // replace, and the test seams.
    platform::ReplaceOptions options(const platform::ExpectedVersion& expected) const;
    // Refuses to write over a file open in a window, another document's or
    // (with ownFileToo) this one's, telling the person so over `over`: true
    // when refused.
    bool refuseFileOpenInAWindow(QWidget& over, const std::filesystem::path& file, bool ownFileToo);

    DocumentPlayer& player_;
    platform::UserDefaults& defaults_;
    std::optional<AudioFileContents> contents_;
    AudioDocumentInfo info_;
    std::unique_ptr<AudioEditorModel> model_;
    std::unique_ptr<EqModel> eq_;
    platform::RepeatingTimer eqPoll_;
    int64_t eqIdlePolls_ = 0;
    std::vector<float> eqInput_ = std::vector<float>(eqBlockSize, 0.0f);
    std::vector<float> eqOutput_ = std::vector<float>(eqBlockSize, 0.0f);
    int64_t savedVersion_ = 0;
    bool playbackFollowsFileLoop_ = false;
    bool playbackIsOneShot_ = false;

    std::optional<std::filesystem::path> fileURL_;
    // The file as the document last read or wrote it.
    std::optional<platform::FileStamp> fileStamp_;
    std::string displayName_ = "Untitled";
    bool edited_ = false;
    bool windowMade_ = false;
    std::unique_ptr<DocumentWindow> window_;
};

} // namespace zorv
