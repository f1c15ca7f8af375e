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

bool QuitSequence::quitting() const
{
    switch (stage_) {
    case Stage::asking:
    case Stage::waitingForOpens:
    case Stage::askingAgain:
    case Stage::closing:
        return true;
    case Stage::running:
    case Stage::ended:
        return false;
    }
    return false;
}

bool QuitSequence::discarded(const AudioDocument& document) const
{
    const auto at = standings_.find(&document);
    return at != standings_.end() && at->second.is == Standing::Is::discarded
        && at->second.version == document.model().contentVersion.peek();
}

bool QuitSequence::settled(const AudioDocument& document) const
{
    return !document.isDocumentEdited() || discarded(document);
}

bool QuitSequence::anyQuestionUp() const
{
    return std::ranges::any_of(standings_, [](const auto& entry) { return entry.second.is == Standing::Is::asked; });
}

void QuitSequence::quit()
{
    // One quit at a time: its questions are about every document already.
    if (quitting()) {
        bringDialogForward();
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
    const AudioDocument& document = window.document();
    if (settled(document))
        return true;
    if (const auto at = standings_.find(&document); at != standings_.end() && at->second.is == Standing::Is::asked) {
        // Asked already (by the quit, or by an earlier close): the window
        // closes once that answer lets it.
        at->second.closeWaits = true;
        if (at->second.question && at->second.question->isVisible())
            bringForward(*at->second.question);
        else if (QDialog* shown = window.shownDialog())
            bringForward(*shown);
        return false;
    }
    // Answered at once (a test's answer), the window closes as this returns.
    DocumentWindowController* const outer = std::exchange(deciding_, &window);
    ask(window);
    deciding_ = outer;
    return settled(document);
}

void QuitSequence::closeEnded(const AudioDocument& document)
{
    standings_.erase(&document);
}

void QuitSequence::quitUnderAQuestion()
{
    if (anyQuestionUp())
        quit();
}

void QuitSequence::ask(DocumentWindowController& window)
{
    const QString name = window.windowTitle().remove(QStringLiteral("[*]"));
    putUp(window, [&](std::function<void(Answer)> answer) {
        return SaveAlerts::askAboutUnsavedChanges(&window, name, hooks_.openSheet,
            [answer = std::move(answer)](SaveAlerts::UnsavedChangesAnswer given) {
                switch (given) {
                case SaveAlerts::UnsavedChangesAnswer::save:
                    return answer(Answer::save);
                case SaveAlerts::UnsavedChangesAnswer::discard:
                    return answer(Answer::discard);
                case SaveAlerts::UnsavedChangesAnswer::cancel:
                    return answer(Answer::cancel);
                }
            });
    });
}

void QuitSequence::askToLeave(DocumentWindowController& window, const std::filesystem::path& file)
{
    const QString name = QString::fromStdString(file.filename().string());
    putUp(window, [&](std::function<void(Answer)> answer) {
        return SaveAlerts::askAboutQuittingLeavingHeldFile(&window, name, hooks_.openSheet,
            [answer = std::move(answer)](bool quits) { answer(quits ? Answer::leave : Answer::cancel); });
    });
}

void QuitSequence::putUp(DocumentWindowController& window, const std::function<QDialog*(std::function<void(Answer)>)>& open)
{
    AudioDocument& document = window.document();
    const uint64_t number = ++questionsAsked_;
    standings_[&document] = Standing{Standing::Is::asked, 0, nullptr, number, deciding_ == &window};
    std::weak_ptr<int> alive = alive_;
    std::weak_ptr<AudioDocument> asked = document.weak_from_this();
    QDialog* question = open([this, alive, asked](Answer answer) {
        if (alive.lock())
            answered(asked, answer);
    });
    // Unless it was answered already.
    if (const auto at = standings_.find(&document); at != standings_.end() && at->second.askedAs == number)
        at->second.question = question;
}

void QuitSequence::answered(const std::weak_ptr<AudioDocument>& asked, Answer answer)
{
    const std::shared_ptr<AudioDocument> document = asked.lock();
    if (!document || !standings_.contains(document.get()))
        return;
    if (answer == Answer::save) // a panel or an alert of its own may come and go meanwhile
        document->perform(EditorCommand::save);
    const auto at = standings_.find(document.get());
    if (at == standings_.end() || at->second.is != Standing::Is::asked)
        return;
    // A Cancel, or a save that does not happen, keeps the window, and the
    // editor too where a quit is under way.
    const bool kept = answer == Answer::cancel || (answer == Answer::save && document->isDocumentEdited());
    const bool closeWaits = at->second.closeWaits;
    if (kept || (!closeWaits && !quitting())) {
        // Nothing waits for this answer (the quit that asked was cancelled
        // meanwhile): what it said is done, and forgotten.
        standings_.erase(at);
        if (kept && quitting())
            stopQuitting();
        return;
    }
    // A file left to its disk is settled as it stands, changed or not.
    if (answer == Answer::leave || document->isDocumentEdited())
        at->second = Standing{Standing::Is::discarded, document->model().contentVersion.peek(), nullptr, 0, closeWaits};
    else
        standings_.erase(at);
    auto* window = dynamic_cast<DocumentWindowController*>(document->window());
    if (closeWaits && window && window != deciding_)
        window->close();
    resume();
}

bool QuitSequence::everyDocumentSettled()
{
    // Every document with unsaved changes is asked about, in turn and in
    // front, before any window closes: a Cancel, or a save that does not
    // happen, keeps every window open, clean ones too. A later start's
    // document opened while a question waited is asked about as well. The
    // questions up (a close's, or one of a quit cancelled meanwhile) are
    // answered first: their answers take the quit on. A window whose close
    // was accepted is on its way out: it is not asked about, nor shown again.
    if (anyQuestionUp())
        return false;
    for (const auto& document : hooks_.documents.documents()) {
        auto* window = dynamic_cast<DocumentWindowController*>(document->window());
        if (!window || window->closeAccepted())
            continue;
        // A window whose command waits for a disk that does not answer,
        // changed or not, is asked whether to quit leaving its file as it
        // was, over the notice that tells the wait: the quit never waits
        // for that disk.
        if (const auto held = DiskNotAnsweringNotice::heldFile(*window)) {
            if (discarded(*document))
                continue;
            window->bringToFront();
            askToLeave(*window, *held);
            return false;
        }
        if (settled(*document))
            continue;
        // One dialog over a window at a time: the question waits for the
        // alert or panel up there.
        if (QDialog* shown = window->shownDialog()) {
            waitFor(*shown);
            return false;
        }
        window->bringToFront();
        ask(*window);
        return false;
    }
    return true;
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
    // settled, so any dialog still over a window (an alert, or a panel, a
    // clean document's too) is closed first, and the windows go once it has
    // ended, outside any run of its own.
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
    stage_ = Stage::closing;
    const auto documents = hooks_.documents.documents();
    for (const auto& document : documents)
        if (auto* window = dynamic_cast<DocumentWindowController*>(document->window());
            window && window != deciding_ && !held(*window))
            window->close();
    stage_ = Stage::ended;
    DropWindowController::closeCurrent();
    hooks_.terminate();
}

void QuitSequence::waitFor(QDialog& dialog)
{
    // The quit goes on from where it is then, whatever happened meanwhile:
    // the end of a dialog waited for by a quit cancelled since does nothing.
    waitedFor_ = &dialog;
    std::weak_ptr<int> alive = alive_;
    whenDialogEnds(dialog, [this, alive] {
        if (alive.lock())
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
    waitedFor_ = nullptr;
    // A close told Don't Save stands: its window is on its way out.
    std::erase_if(standings_, [](const auto& entry) {
        return entry.second.is == Standing::Is::discarded && !entry.second.closeWaits;
    });
    // Later starts were taken until the quit's first questions were answered.
    const bool stoppedTakingRequests = stage_ != Stage::asking;
    stage_ = Stage::running;
    if (stoppedTakingRequests)
        hooks_.resumeTakingRequests();
}

void QuitSequence::bringDialogForward()
{
    const Standing* newest = nullptr;
    for (const auto& [document, standing] : standings_)
        if (standing.is == Standing::Is::asked && standing.question && standing.question->isVisible()
            && (!newest || standing.askedAs > newest->askedAs))
            newest = &standing;
    if (newest)
        bringForward(*newest->question);
    else if (waitedFor_)
        bringForward(*waitedFor_);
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
