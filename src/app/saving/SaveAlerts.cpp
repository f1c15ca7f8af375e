/*
 * Shows the questions and alerts around saving, and runs the write itself so that the writer's
 * exceptions become alerts and a yes or no. writeAskingAboutChanges wraps the caller's write and
 * hands it to writeReportingErrors, which hands it to presentedRefusal; each layer catches the
 * exception types it knows and lets the rest travel outward. Most dialogs run through a
 * DialogRunner and are read once it returns, while the two ask functions give a box to a
 * SheetOpener and answer later through a callback. Write failures without a window show nothing,
 * so the result alone tells of them.
 */
#include "app/saving/SaveAlerts.h"

#include "platform/files/DiskGone.h"
#include "platform/files/FileSystemDeadline.h"

#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include <exception>
#include <stdexcept>
#include <utility>

namespace zorv::SaveAlerts {

// Answers whether the save should go on. With no EQ pending, or no window to ask in, it goes on
// unasked. When the person chooses to apply, applyEq is called before this returns, so the
// caller's save comes after it.
bool confirmEqBeforeSaving(const EqQuestion& question)
{
    if (!question.eqPending || !question.window)
        return true;
    QMessageBox box(question.window);
    box.setIcon(QMessageBox::Warning);
    box.setText(QStringLiteral("The EQ is not applied"));
    box.setInformativeText(question.hasSelection
            ? QStringLiteral("What you hear through the EQ is not in the audio yet. Apply it to the selection before saving?")
            : QStringLiteral("What you hear through the EQ is not in the audio yet. Apply it before saving?"));
    QPushButton* apply = box.addButton(question.hasSelection ? QStringLiteral("Apply EQ to Selection and Save")
                                                             : QStringLiteral("Apply EQ and Save"),
        QMessageBox::AcceptRole);
    QPushButton* without = box.addButton(QStringLiteral("Save Without EQ"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(apply);
    box.setEscapeButton(cancel);
    question.run(box);

    // The clicked button can be read here because run has returned and the box still lives on the
    // stack. Escape counts as Cancel, which matches neither comparison and so answers false.
    if (box.clickedButton() == apply) {
        if (question.applyEq)
            question.applyEq();
        return true;
    }
    return box.clickedButton() == without;
}

// Returns the box while the question may still be open; the choice arrives later through answered.
// The box is a child of the window: if the window is destroyed first, the box goes with it and
// answered is not called, since deleting a dialog does not emit finished.
QDialog* askAboutUnsavedChanges(QWidget* window, const QString& documentName, const SheetOpener& open,
    std::function<void(UnsavedChangesAnswer)> answered)
{
    auto* box = new QMessageBox(window);
    box->setIcon(QMessageBox::Warning);
    box->setText(QStringLiteral("Do you want to save the changes made to the document “%1”?").arg(documentName));
    box->setInformativeText(QStringLiteral("Your changes will be lost if you don't save them."));
    QPushButton* save = box->addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
    QPushButton* discard = box->addButton(QStringLiteral("Don't Save"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(save);
    box->setEscapeButton(cancel);
    QObject::connect(box, &QDialog::finished, box, [box, save, discard, answered = std::move(answered)]() mutable {
        // Emptying answered before calling it makes the answer single: a second finished signal,
        // even one raised from inside run, finds it empty and returns.
        const auto run = std::exchange(answered, {});
        if (!run)
            return; // answered once
        const QAbstractButton* clicked = box->clickedButton();
        // Deferred, because the box is still emitting the signal that led here.
        box->deleteLater();
        // Whatever is neither Save nor Don't Save becomes cancel, including a box finished with no
        // button clicked, so an unclear ending does not discard the changes.
        run(clicked == save        ? UnsavedChangesAnswer::save
                : clicked == discard ? UnsavedChangesAnswer::discard
                                     : UnsavedChangesAnswer::cancel);
    });
    // Opened after the connection is made, so that an opener that finishes the box before
    // returning is still heard.
    open(*box);
    return box;
}

namespace {

// A warning with one button that goes on and a Cancel (the default, also
// taken by Escape); true only for the first.
bool confirmed(QWidget* window, const QString& text, const QString& detail, const QString& proceed,
    const DialogRunner& run)
{
    // A null window gives a box without a parent, which is still run: a question that guards an
    // overwrite is not skipped for want of a window.
    QMessageBox box(window);
    box.setIcon(QMessageBox::Warning);
    box.setText(text);
    box.setInformativeText(detail);
    QPushButton* yes = box.addButton(proceed, QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    run(box);
    // Compared with the proceeding button rather than with Cancel, so that an ending without a
    // click also counts as a refusal.
    return box.clickedButton() == yes;
}

// An alert that only tells, with its one button OK.
void inform(QWidget* window, QMessageBox::Icon icon, const QString& text, const QString& detail,
    const DialogRunner& run)
{
    // This runs without a window too. Callers that must stay silent in that case check first, as
    // presentFailure does; presentFileOpenElsewhere and presentFileOpenHere do not.
    QMessageBox box(window);
    box.setIcon(icon);
    box.setText(text);
    box.setInformativeText(detail);
    box.addButton(QMessageBox::Ok);
    run(box);
}

// A failed write: what happened, and the writer's words. Nothing is shown
// without a window.
void presentFailure(QWidget* window, const QString& text, const QString& detail, const DialogRunner& run)
{
    if (window)
        inform(window, QMessageBox::Critical, text, detail, run);
}

} // namespace

bool confirmRevert(QWidget* window, const QString& documentName, const DialogRunner& run)
{
    return confirmed(window,
        QStringLiteral("Do you want to revert to the most recently saved version of “%1”?").arg(documentName),
        QStringLiteral("Your current changes will be lost."), QStringLiteral("Revert"), run);
}

bool confirmSavingOverChangedFile(QWidget* window, const QString& fileName, const DialogRunner& run)
{
    return confirmed(window,
        QStringLiteral("The file “%1” has been changed by another application since you opened or saved it.")
            .arg(fileName),
        QString(), QStringLiteral("Save Anyway"), run);
}

bool confirmSavingOverAppearedFile(QWidget* window, const QString& fileName, const DialogRunner& run)
{
    return confirmed(window,
        QStringLiteral("A file named “%1” appeared in the folder while it was being saved.").arg(fileName), QString(),
        QStringLiteral("Save Anyway"), run);
}

void presentFileOpenElsewhere(QWidget* window, const QString& fileName, const DialogRunner& run)
{
    inform(window, QMessageBox::Warning, QStringLiteral("The file “%1” is open in another window.").arg(fileName),
        QStringLiteral("Close that window first, or save under another name."), run);
}

void presentFileOpenHere(QWidget* window, const QString& fileName, const DialogRunner& run)
{
    inform(window, QMessageBox::Warning, QStringLiteral("The file “%1” is open in this window.").arg(fileName),
        QStringLiteral("Save under another name."), run);
}

// The fallback of writeReportingErrors for failures with no alert of their own: the writer's
// message becomes the main text and there is no detail below it.
void presentWriteError(QWidget* window, const std::string& message, const DialogRunner& run)
{
    presentFailure(window, QString::fromStdString(message), QString(), run);
}

void presentWriteProtected(QWidget* window, const platform::WriteProtectedError& error, const DialogRunner& run)
{
    presentFailure(window,
        QStringLiteral("“%1” is write-protected.").arg(QString::fromStdString(error.file().filename().string())),
        QString::fromStdString(error.what()), run);
}

void presentProtectedLink(QWidget* window, const platform::ProtectedLinkError& error, const DialogRunner& run)
{
    presentFailure(window,
        QStringLiteral("The link “%1” was not followed.").arg(QString::fromStdString(error.link().filename().string())),
        QStringLiteral("It belongs to another user, in a folder that anybody may write in; the system does not "
                       "follow such a link for you, and nothing was written.\n%1")
            .arg(QString::fromStdString(error.what())),
        run);
}

void presentLostRights(QWidget* window, const platform::LostRightsError& error, const DialogRunner& run)
{
    presentFailure(window,
        QStringLiteral("“%1” cannot be saved without changing who may use it.")
            .arg(QString::fromStdString(error.file().filename().string())),
        QStringLiteral("Nothing was written. Save it under another name.\n%1").arg(QString::fromStdString(error.what())),
        run);
}

void presentClosedFolder(QWidget* window, const platform::ClosedFolderError& error, const DialogRunner& run)
{
    const std::filesystem::path& folder = error.folder();
    // "/home/music" is told as "music". A path with no last part, such as "/" or "/mnt/stick/", is
    // told whole, since its filename would be empty.
    const QString name = QString::fromStdString(folder.has_filename() ? folder.filename().string() : folder.string());
    // The reason is told once, in the message: the detail says why it stops
    // the save and what to do instead.
    if (error.closed() == platform::ClosedFolderError::Closed::toEntering) {
        presentFailure(window, QStringLiteral("The folder “%1” cannot be entered.").arg(name),
            QStringLiteral("You have no permission to open it, so nothing can be saved in it. Use Save As to save it "
                           "in another folder."),
            run);
        return;
    }
    presentFailure(window, QStringLiteral("The folder “%1” does not let you create files in it.").arg(name),
        QStringLiteral("Zorv Audio Editor saves a file as a new one made beside it that then takes its place, never "
                       "by writing into the file in place, so nothing can be saved there. Use Save As to save it in "
                       "another folder."),
        run);
}

// Also used by PanelStart for a panel's message, so the wording has to make sense outside an
// alert.
QString diskNotAnsweringText(const std::filesystem::path& folder)
{
    const QString name = QString::fromStdString(folder.has_filename() ? folder.filename().string() : folder.string());
    return QStringLiteral("The disk of the folder “%1” does not answer.").arg(name);
}

QString diskNotAnsweringDetail()
{
    return QStringLiteral("The editor waits until it answers, then goes on.");
}

void presentRefusedForDiskNotAnswering(QWidget* window, const std::filesystem::path& folder, const DialogRunner& run)
{
    // presentFailure would show this as critical; going to inform directly for the warning icon
    // means the window has to be checked here.
    if (!window)
        return;
    inform(window, QMessageBox::Warning, diskNotAnsweringText(folder),
        QStringLiteral("Nothing was saved and nothing was changed. Try again once it answers."), run);
}

QDialog* askAboutQuittingLeavingHeldFile(QWidget* window, const QString& fileName, const SheetOpener& open,
    std::function<void(bool quits)> answered)
{
    auto* box = new QMessageBox(window);
    box->setIcon(QMessageBox::Warning);
    box->setText(QStringLiteral("The disk of “%1” does not answer.").arg(fileName));
    box->setInformativeText(QStringLiteral("If you quit now, the editor stops waiting for it: “%1” is left as it "
                                           "was, and what was not saved in it is lost.")
                                .arg(fileName));
    QPushButton* quit = box->addButton(QStringLiteral("Quit Anyway"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // The person asked to quit, and may wait for a disk that never answers:
    // Return quits, Escape keeps waiting.
    box->setDefaultButton(quit);
    box->setEscapeButton(cancel);
    QObject::connect(box, &QDialog::finished, box, [box, quit, answered = std::move(answered)]() mutable {
        // As in askAboutUnsavedChanges, the callback is taken out before it is called, so the
        // answer is given once.
        const auto run = std::exchange(answered, {});
        if (!run)
            return; // answered once
        // Quitting needs a click on its own button, or Return through the default; Cancel, Escape
        // or an ending without a click answers false.
        const bool quits = box->clickedButton() == quit;
        box->deleteLater();
        run(quits);
    });
    open(*box);
    return box;
}

void presentLeftInTrash(QWidget* window, const LeftInTrashError& error, const DialogRunner& run)
{
    QStringList told;
    for (const LeftInTrashError::Left& file : error.left()) {
        // Comparing with std::errc matches by meaning, so the system's own "file exists" code is
        // recognized as well as the generic one.
        const QString why = file.why == std::errc::file_exists
            ? QStringLiteral("another file took its place")
            : QString::fromStdString(file.why.message());
        // The three values go into one arg call, which fills the places in a single pass. With
        // chained calls, a file named "take %2.wav" would have its own "%2" replaced by the next
        // value.
        told << QStringLiteral("“%1” could not be put back: %2. It stays in the Trash as “%3”.")
                    .arg(QString::fromStdString(file.original.filename().string()), why,
                        QString::fromStdString(file.inTrash.string()));
    }
    presentFailure(window, QString::fromStdString(error.what()), told.join(QLatin1Char('\n')), run);
}

namespace {

// A write that failed because its disk is gone for good, with the writer's
// words.
class DiskGoneError final : public std::runtime_error {
public:
    // Carries the path from writeAskingAboutChanges, which throws it inside the attempt, to
    // writeReportingErrors, which catches it; why becomes what().
    DiskGoneError(const std::filesystem::path& file, const std::string& why)
        : std::runtime_error(why), file_(file)
    {
    }
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

// The system's words for a disk gone ("Transport endpoint is not
// connected") tell a person little: what happened comes first.
void presentDiskGone(QWidget* window, const DiskGoneError& error, const DialogRunner& run)
{
    // The alert speaks of the folder, so "/mnt/stick/take.wav" is told as "stick", and a file
    // directly under "/" as "/".
    const std::filesystem::path folder = error.file().parent_path();
    const QString name = QString::fromStdString(folder.has_filename() ? folder.filename().string() : folder.string());
    presentFailure(window, QStringLiteral("The disk of the folder “%1” is gone.").arg(name),
        QStringLiteral("It was taken away, or the system lost it for good, so nothing could be saved there. Save on "
                       "another disk.\n%1")
            .arg(QString::fromStdString(error.what())),
        run);
}

// Runs attempt; when it refuses the file before anything is written (the
// person may not write it or create files in its folder, a link on the way
// is not followed, or the file cannot keep who may use it), presents that
// refusal and answers true. Any other failure passes through.
bool presentedRefusal(QWidget* window, const std::function<void()>& attempt, const DialogRunner& run)
{
    try {
        attempt();
        // Reached when attempt ran to its end. False therefore means no refusal was shown, which
        // writeReportingErrors turns round into a successful write.
        return false;
    } catch (const platform::WriteProtectedError& error) {
        presentWriteProtected(window, error, run);
    } catch (const platform::ProtectedLinkError& error) {
        presentProtectedLink(window, error, run);
    } catch (const platform::ClosedFolderError& error) {
        presentClosedFolder(window, error, run);
    } catch (const platform::LostRightsError& error) {
        presentLostRights(window, error, run);
    }
    return true;
}

} // namespace

// Looks for a refusal early, before the person is asked anything, by working out the replacement
// target without writing. True means the refusal has been presented and the save should stop;
// false does not promise that the write will succeed.
bool refusedBeforeAsking(QWidget* window, const std::filesystem::path& file, const DialogRunner& run)
{
    try {
        // Whether the check finished in time is ignored, so a disk that does not answer counts as
        // no refusal here. The inner lambda holds its own copy of file because a held check may go
        // on after this call has returned.
        return presentedRefusal(window, [&] {
            (void)platform::finishedWithin(file, [file] { platform::replacementTarget(file, {}); });
        }, run);
    } catch (const std::exception&) {
        // Any other reason the file cannot be written is the writer's to
        // report.
        return false;
    }
}

// True when write returned without throwing. The specific handlers stand before the one for
// std::exception, from which their types derive; placed after it they would not be reached, and
// the person would lose the list of files in the Trash or the disk's explanation.
bool writeReportingErrors(QWidget* window, const std::function<void()>& write, const DialogRunner& run)
{
    try {
        return !presentedRefusal(window, write, run);
    } catch (const LeftInTrashError& error) {
        presentLeftInTrash(window, error, run);
        return false;
    } catch (const DiskGoneError& error) {
        presentDiskGone(window, error, run);
        return false;
    } catch (const std::exception& error) {
        presentWriteError(window, error.what(), run);
        return false;
    }
}

// Writes the file, asking again each time it turns out to differ from the expected version. Say it
// was opened as version A and another program saved B: write(A) throws FileChangedError, the
// person agrees, expected becomes B and write(B) is tried. If C has arrived by then, the question
// comes back. False means the write failed and was reported, or the person declined.
bool writeAskingAboutChanges(QWidget* window, const std::filesystem::path& file,
    platform::ExpectedVersion expected, const std::function<void(const platform::ExpectedVersion&)>& write,
    const DialogRunner& run)
{
    // A name that was free when the person chose it was nobody's file they
    // opened: what came there appeared, whatever each retry expects.
    const bool newName = expected == platform::ExpectedVersion::absent();
    // Known before the write, to tell a disk taken away meanwhile.
    const std::string disk = platform::diskOfFolder(file);
    for (;;) {
        bool changedMeanwhile = false;
        const bool written = writeReportingErrors(window, [&] {
            try {
                write(expected);
            } catch (const platform::FileChangedError&) {
                // Swallowed, so that no failure alert appears. writeReportingErrors then sees an
                // attempt that ended normally and answers true, which is why this flag has to be
                // looked at before written.
                changedMeanwhile = true;
            } catch (const std::exception& error) {
                // Asked after any other failure, since a vanished disk can surface as many kinds
                // of error. This comes before the typed alerts get to see the exception.
                if (platform::diskGone(file, disk))
                    throw DiskGoneError(file, error.what());
                // A bare rethrow keeps the exception's real type; throwing error instead would cut
                // it down to std::exception, and the handlers for refusals and the Trash would no
                // longer match.
                throw;
            }
        }, run);
        if (!changedMeanwhile)
            return written;
        const QString name = QString::fromStdString(file.filename().string());
        // The choice rests on newName, fixed before the loop, because expected stops being absent
        // after the first agreement.
        if (!(newName ? confirmSavingOverAppearedFile(window, name, run)
                      : confirmSavingOverChangedFile(window, name, run)))
            return false;
        // Read after the answer, so the retry accepts what lies there now, including a change made
        // while the question was open.
        expected = platform::ExpectedVersion::ofWithin(file);
    }
}

} // namespace zorv::SaveAlerts
