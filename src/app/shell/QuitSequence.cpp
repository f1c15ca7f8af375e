#include "app/shell/QuitSequence.h"

#include "app/document/DocumentController.h"
#include "app/saving/DiskNotAnsweringNotice.h"
#include "app/saving/SaveAlerts.h"
#include "app/shell/DocumentWindowController.h"
#include "app/shell/DropWindowController.h"
#include "platform/files/FileSystemDeadline.h"
#include "platform/threads/Dispatch.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace zorv {

QuitSequence::QuitSequence(Hooks hooks)
    : hooks_(std::move(hooks))
{
}

void QuitSequence::quit()
{
    // One quit at a time: its questions are about every document already.
    if (stage_ != Stage::running && stage_ != Stage::ended) {
        bringDialogForward();
        return;
    }
    // A close's question is up (the quit kept through long work after the
    // close, say): its answer goes for the quit too.
    if (closesAsked_ > 0) {
        quitAfterClose_ = true;
        return;
    }
    stage_ = Stage::asking;
    askFirst();
}

void QuitSequence::askFirst()
{
    if (!everyDocumentSettled())
        return;
    // Later starts from now on wait for this editor to end and become the
    // next one; a request taken a moment ago is opened now, as it would
    // have been had it come before the Quit, and ends with the rest.
    stage_ = Stage::waitingForOpens;
    hooks_.stopTakingRequests();
    endOnceOpened();
}

bool QuitSequence::endIfNothingOnScreen()
{
    if (isEnding() || !hooks_.nothingOnScreen())
        return false;
    // A later start's request taken a moment ago opens first, and then the
    // application has something to show after all.
    hooks_.stopTakingRequests();
    if (!hooks_.nothingOnScreen()) {
        hooks_.resumeTakingRequests();
        return false;
    }
    stage_ = Stage::ended;
    hooks_.terminate();
    return true;
}

void QuitSequence::openEnded()
{
    if (stage_ != Stage::waitingForOpens || hooks_.opening())
        return;
    std::weak_ptr<int> alive = alive_;
    platform::onMain([this, alive] {
        if (alive.lock())
            endOnceOpened();
    });
}

bool QuitSequence::mayClose(DocumentWindowController& window)
{
    // Quitting has settled every unsaved document before it closes any window.
    if (stage_ == Stage::closing)
        return true;
    ++closesAsked_;
    const bool closes = settleUnsavedChanges(window);
    --closesAsked_;
    if (closes)
        return true;
    // A Cancel, or a save that does not happen, keeps the editor too, as
    // the quit's own question would: a quit under way stops (once its own
    // question is answered, where that is up), so that it never asks about
    // this document again.
    quitAfterClose_ = false;
    if (quitQuestionUp_)
        closeCancelledMeanwhile_ = true;
    else if (stage_ != Stage::running && stage_ != Stage::ended)
        stopQuitting();
    return false;
}

void QuitSequence::closeEnded()
{
    if (closesAsked_ == 0 && std::exchange(quitAfterClose_, false))
        quit();
}

void QuitSequence::quitUnderAQuestion()
{
    if (closesAsked_ > 0)
        quit();
}

bool QuitSequence::settleUnsavedChanges(DocumentWindowController& window)
{
    AudioDocument& document = window.document();
    if (!document.isDocumentEdited())
        return true;
    const QString name = window.windowTitle().remove(QStringLiteral("[*]"));
    switch (SaveAlerts::askAboutUnsavedChanges(&window, name, questionRunner())) {
    case SaveAlerts::UnsavedChangesAnswer::save:
        document.perform(EditorCommand::save);
        return !document.isDocumentEdited(); // a failed or cancelled save keeps the window
    case SaveAlerts::UnsavedChangesAnswer::discard:
        return true;
    case SaveAlerts::UnsavedChangesAnswer::cancel:
        break;
    }
    return false;
}

DialogRunner QuitSequence::questionRunner()
{
    return [this](QDialog& question) {
        questions_.emplace_back(&question);
        const int result = hooks_.runDialog(question);
        questions_.pop_back();
        return result;
    };
}

bool QuitSequence::quitLeavingHeldFile(DocumentWindowController& window, const std::filesystem::path& file)
{
    window.bringToFront();
    quitQuestionUp_ = true;
    const bool quits = SaveAlerts::confirmQuitLeavingHeldFile(
        &window, QString::fromStdString(file.filename().string()), questionRunner());
    quitQuestionUp_ = false;
    return quits && !std::exchange(closeCancelledMeanwhile_, false);
}

QuitSequence::Settled QuitSequence::settleEveryUnsavedDocument()
{
    // Every document with unsaved changes is asked about, in turn and in
    // front, before any window closes: a Cancel, or a save that does not
    // happen, keeps every window open, clean ones too. A later start's
    // document opened while a question waited is asked about as well. One
    // answered already is still edited only where its changes were to be
    // discarded, which is recorded with their version. A window whose close
    // was accepted meanwhile (its question answered while the quit's was
    // up) is on its way out: it is not asked about again, nor shown again.
    // A window whose command waits for a disk that does not answer, edited
    // or not, is asked whether to quit leaving its file as it was, over the
    // notice that tells the wait: the quit never waits for that.
    for (;;) {
        const auto documents = hooks_.documents.documents();
        const auto discarded = [&](const AudioDocument& document) {
            const auto at = discardedAt_.find(&document);
            return at != discardedAt_.end() && at->second == document.model().contentVersion.peek();
        };
        const auto next = std::find_if(documents.begin(), documents.end(), [&](const auto& document) {
            const auto* window = dynamic_cast<DocumentWindowController*>(document->window());
            return window && (document->isDocumentEdited() || DiskNotAnsweringNotice::heldFile(*window))
                && !window->closeAccepted() && !discarded(*document);
        });
        if (next == documents.end())
            return Settled::yes;
        auto& window = dynamic_cast<DocumentWindowController&>(*(*next)->window());
        if (const auto held = DiskNotAnsweringNotice::heldFile(window)) {
            if (!quitLeavingHeldFile(window, *held))
                return Settled::no;
            discardedAt_[next->get()] = (*next)->model().contentVersion.peek();
            continue;
        }
        // One dialog over a window at a time: the question waits for the
        // alert or question up there, whose run is under this call.
        if (QDialog* shown = window.shownDialog()) {
            waitFor(*shown);
            return Settled::waiting;
        }
        window.bringToFront();
        quitQuestionUp_ = true;
        const bool settled = settleUnsavedChanges(window);
        quitQuestionUp_ = false;
        const bool closeCancelled = std::exchange(closeCancelledMeanwhile_, false);
        if (!settled || closeCancelled)
            return Settled::no;
        if ((*next)->isDocumentEdited())
            discardedAt_[next->get()] = (*next)->model().contentVersion.peek();
    }
}

bool QuitSequence::everyDocumentSettled()
{
    switch (settleEveryUnsavedDocument()) {
    case Settled::yes:
        return true;
    case Settled::no:
        stopQuitting();
        return false;
    case Settled::waiting:
        return false;
    }
    return false;
}

void QuitSequence::endOnceOpened()
{
    // Files still being read (a later start's request taken just before the
    // Quit among them) open first, so they close with the rest and are in
    // Open Recent; the last of them to be read calls this again. A read held
    // by a disk that does not answer may never end: such files are not
    // waited for, and are looked at again while reads go on, since a disk
    // may stop answering during one.
    if (stage_ != Stage::waitingForOpens)
        return;
    if (hooks_.opening())
        hooks_.passOverUnansweredOpens();
    if (hooks_.opening()) {
        lookAgainLater();
        return;
    }
    stage_ = Stage::askingAgain;
    askAgainAndEnd();
}

void QuitSequence::askAgainAndEnd()
{
    // What was changed while the files were read is asked about too; a
    // Cancel then keeps the editor, taking later starts again.
    if (!everyDocumentSettled())
        return;
    // No window goes while a dialog of its own is up: every document is
    // settled, so what is left over a window (an alert) is closed first, and
    // the windows go once it has ended, outside any run of its own.
    // A window whose command waits for its disk stays with its notice as
    // it is: the run ends without it.
    const auto held = [](DocumentWindowController& window) {
        return DiskNotAnsweringNotice::heldFile(window).has_value();
    };
    for (const auto& document : hooks_.documents.documents())
        if (auto* window = dynamic_cast<DocumentWindowController*>(document->window()); window && !held(*window))
            if (QDialog* shown = window->shownDialog()) {
                waitFor(*shown);
                shown->reject();
                return;
            }
    discardedAt_.clear();
    stage_ = Stage::closing;
    const auto documents = hooks_.documents.documents();
    for (const auto& document : documents)
        if (auto* window = dynamic_cast<DocumentWindowController*>(document->window()); window && !held(*window))
            window->close();
    stage_ = Stage::ended;
    DropWindowController::closeCurrent();
    hooks_.terminate();
}

void QuitSequence::waitFor(QDialog& dialog)
{
    waitedFor_ = &dialog;
    const int wait = ++wait_;
    std::weak_ptr<int> alive = alive_;
    whenDialogEnds(dialog, [this, alive, wait] {
        if (alive.lock() && wait == wait_)
            resume();
    });
}

void QuitSequence::resume()
{
    waitedFor_ = nullptr;
    if (stage_ == Stage::asking)
        askFirst();
    else if (stage_ == Stage::askingAgain)
        askAgainAndEnd();
}

void QuitSequence::stopQuitting()
{
    ++wait_; // a dialog waited for ends for nothing
    waitedFor_ = nullptr;
    discardedAt_.clear();
    // Later starts were taken until the quit's first questions were answered.
    const bool tookRequests = stage_ == Stage::asking;
    stage_ = Stage::running;
    if (!tookRequests)
        hooks_.resumeTakingRequests();
}

void QuitSequence::bringDialogForward()
{
    QDialog* dialog = waitedFor_;
    for (auto question = questions_.rbegin(); !dialog && question != questions_.rend(); ++question)
        if (*question && (*question)->isVisible())
            dialog = *question;
    if (dialog)
        bringForward(*dialog);
}

void QuitSequence::lookAgainLater()
{
    if (std::exchange(lookingAgain_, true))
        return;
    std::weak_ptr<int> alive = alive_;
    const std::chrono::duration<double> patience = platform::kFileSystemPatience;
    platform::after(patience.count(), [this, alive] {
        if (!alive.lock())
            return;
        lookingAgain_ = false;
        endOnceOpened();
    });
}

} // namespace zorv
