#pragma once

#include "app/saving/LeftInTrashError.h"
#include "ui/kit/DialogRunner.h"
#include "platform/files/FileReplacement.h"

#include <filesystem>
#include <functional>
#include <string>

#include <QString>

class QWidget;

// The alerts of writing audio: the equaliser question every writing command
// asks first, the unsaved-changes question on close and quit, and the report
// of a failed write. Each is shown on the document's window through a
// DialogRunner, so tests can read it and answer it.
namespace zorv::SaveAlerts {

// The equaliser is heard but not yet in the audio.
struct EqQuestion {
    // Whether the equaliser is pending (heard, not written).
    bool eqPending = false;
    // The document's window; without one nothing is asked.
    QWidget* window = nullptr;
    // The editor has a selection: the equaliser goes into it alone.
    bool hasSelection = false;
    // Writes the equaliser into the audio (the selection or all of it).
    std::function<void()> applyEq;
    DialogRunner run = runDialogModally;
};

// True when the write goes on: at once when nothing is pending or there is
// no window; after "Apply EQ and Save" (which applies it first) or "Save
// Without EQ". False after "Cancel" or any other end of the alert.
bool confirmEqBeforeSaving(const EqQuestion& question);

enum class UnsavedChangesAnswer { save, discard, cancel };

// Asked before a window with unsaved changes closes (or the application
// quits): save, close without saving, or keep the window open. A sheet over
// the window: `open` shows it and returns at once, and `answered` runs with
// the answer once it ends ("Cancel" for any end without a button), after
// which the question goes. Answers the question, up.
QDialog* askAboutUnsavedChanges(QWidget* window, const QString& documentName, const SheetOpener& open,
    std::function<void(UnsavedChangesAnswer)> answered);

// Asked before Revert to Saved throws away the edits and their undo history:
// true for "Revert", false for "Cancel" or any other end of the alert.
bool confirmRevert(QWidget* window, const QString& documentName, const DialogRunner& run = runDialogModally);

// Asked before a Save writes over a file that another program changed or
// replaced since the document read or last wrote it: true for "Save
// Anyway", false for "Cancel" or any other end of the alert.
bool confirmSavingOverChangedFile(QWidget* window, const QString& fileName, const DialogRunner& run = runDialogModally);

// Asked before a Save As or Save Selection to a name that was free when the
// person chose it writes over a file another program put there meanwhile:
// "A file named “take.wav” appeared in the folder while it was being
// saved." True for "Save Anyway", false for "Cancel" or any other end.
bool confirmSavingOverAppearedFile(QWidget* window, const QString& fileName, const DialogRunner& run = runDialogModally);

// Tells that a Save As chose a file that another window has open, so
// nothing was written.
void presentFileOpenElsewhere(QWidget* window, const QString& fileName, const DialogRunner& run = runDialogModally);

// Tells that Save Selection or the slice export chose the file the
// document's own window shows, so nothing was written: "The file
// “take.wav” is open in this window."
void presentFileOpenHere(QWidget* window, const QString& fileName, const DialogRunner& run = runDialogModally);

// Shows a failed write once, with the error's own message. Nothing is shown
// without a window.
void presentWriteError(QWidget* window, const std::string& message, const DialogRunner& run = runDialogModally);

// Tells that nothing was written because the person may not write the
// file: "“take.wav” is write-protected.", with the writer's detail in the
// file system's words ("cannot replace /music/take.wav: Permission denied").
// Nothing is shown without a window.
void presentWriteProtected(QWidget* window, const platform::WriteProtectedError& error,
    const DialogRunner& run = runDialogModally);

// Tells that nothing was written because a symbolic link on the way to the
// file is one the system does not follow for the person: another user's,
// in a shared folder. Names the link: "The link “out.wav” was not
// followed.", with the writer's detail ("cannot follow the link
// /tmp/out.wav: Permission denied"). Nothing is shown without a window.
void presentProtectedLink(QWidget* window, const platform::ProtectedLinkError& error,
    const DialogRunner& run = runDialogModally);

// Tells that nothing was written because the file's owner or group cannot
// stay and what it would become changes what somebody may do with it:
// "“take.wav” cannot be saved without changing who may use it.", with the
// writer's detail ("cannot replace /music/take.wav: cannot keep its owner
// alice, and making it yours would …"). Nothing is shown without a window.
void presentLostRights(QWidget* window, const platform::LostRightsError& error,
    const DialogRunner& run = runDialogModally);

// Tells that nothing was written because the person may not create files in
// the file's folder, which a save needs even for a file they may write: "The
// folder “music” does not let you create files in it.", or may not enter it:
// "The folder “music” cannot be entered.", then why that stops the save and
// what to do instead. Nothing is shown without a window.
void presentClosedFolder(QWidget* window, const platform::ClosedFolderError& error,
    const DialogRunner& run = runDialogModally);

// What the editor tells where the file system holding a file did not answer
// in a moment (a stick or a network mount that stopped answering), of its
// folder: "The disk of the folder “music” does not answer.", and what it
// says after: that the editor waits for the disk. A command that waits for
// the disk as long work tells it while it waits (DiskNotAnsweringNotice,
// which these words are made for); a panel tells it in its own message.
QString diskNotAnsweringText(const std::filesystem::path& folder);
QString diskNotAnsweringDetail();
// The same words, of the folder itself, for a command that is refused at
// once rather than waiting for the disk: "The disk of the folder “music” does
// not answer.", then that nothing was saved or changed.
void presentRefusedForDiskNotAnswering(QWidget* window, const std::filesystem::path& folder,
    const DialogRunner& run = runDialogModally);

// Asked as Quit settles the windows, of one whose command waits for a disk
// that does not answer (DiskNotAnsweringNotice::heldFile), as a sheet over
// it: "The disk of “take.wav” does not answer.", then that quitting leaves
// the file as it was and loses what was not saved in it. `answered` runs
// once it ends: true for "Quit Anyway" (the default), false for "Cancel" or
// any other end of the alert.
QDialog* askAboutQuittingLeavingHeldFile(QWidget* window, const QString& fileName, const SheetOpener& open,
    std::function<void(bool quits)> answered);

// Tells a failed export that was undone, with the earlier files that could
// not come back out of the Trash: the failure in its own words, then for
// each "“Kick-01.wav” could not be put back: another file took its place.
// It stays in the Trash as “/home/me/.local/share/Trash/files/Kick-01.wav”."
// Nothing is shown without a window.
void presentLeftInTrash(QWidget* window, const LeftInTrashError& error, const DialogRunner& run = runDialogModally);

// Tells, as above, that nothing will be written when the person may not
// write the file (links followed), may not create files in its folder, a
// link on the way is not followed, or the file's owner or group cannot
// stay: true then. Asked before any question whose answer could only lead
// to that refusal (whether to replace the file, whether to save over another
// program's version). Where the file system does not answer within its
// patience, answers false: the writer makes the same checks as it writes,
// waiting for the disk and telling so meanwhile (writeAskingAboutChanges).
bool refusedBeforeAsking(QWidget* window, const std::filesystem::path& file,
    const DialogRunner& run = runDialogModally);

// Runs a write; when it throws, presents the error (each refusal above, and
// files left in the Trash, as they are presented there) and answers false.
// A write whose disk is gone for good (writeAskingAboutChanges) is told so
// in words: "The disk of the folder “stick” is gone.", and why, then the
// writer's own words.
bool writeReportingErrors(QWidget* window, const std::function<void()>& write,
    const DialogRunner& run = runDialogModally);

// Runs a write that may replace only the version `expected` allows. When
// another program's version arrived meanwhile (platform::FileChangedError:
// nothing was replaced), asks as confirmSavingOverChangedFile does (as
// confirmSavingOverAppearedFile where `expected` is no file) and, on
// "Save Anyway", writes again, expecting what is at `file` when the person
// answered (no file counts too: one that appears during that write asks
// again). Other errors as writeReportingErrors, a failure whose disk is
// gone for good (a look at the file's folder tells) in its words. True
// when written. Each write runs as long work that tells the person while
// its disk holds it (DiskNotAnsweringNotice, gone before any question or
// error that follows).
bool writeAskingAboutChanges(QWidget* window, const std::filesystem::path& file,
    platform::ExpectedVersion expected, const std::function<void(const platform::ExpectedVersion&)>& write,
    const DialogRunner& run = runDialogModally);

} // namespace zorv::SaveAlerts
