#include "app/shell/QuitSequence.h"

#include "app/document/DocumentController.h"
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
    // A close's question is up (the quit kept through long work after the
    // close, say): its answer goes for the quit too.
    if (closesAsked_ > 0) {
        quitAfterClose_ = true;
        return;
    }
    if (!settleEveryUnsavedDocument()) {
        discardedAt_.clear();
        return; // cancelled: later starts are still taken, as they were meanwhile
    }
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
    // A Cancel, or a save that does not happen, keeps the editor too, as
    // the quit's own question would.
    if (!closes)
        quitAfterClose_ = false;
    return closes;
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
    switch (SaveAlerts::askAboutUnsavedChanges(&window, name, hooks_.runDialog)) {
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

bool QuitSequence::settleEveryUnsavedDocument()
{
    // Every document with unsaved changes is asked about, in turn and in
    // front, before any window closes: a Cancel, or a save that does not
    // happen, keeps every window open, clean ones too. A later start's
    // document opened while a question waited is asked about as well. One
    // answered already is still edited only where its changes were to be
    // discarded, which is recorded with their version.
    for (;;) {
        const auto documents = hooks_.documents.documents();
        const auto discarded = [&](const AudioDocument& document) {
            const auto at = discardedAt_.find(&document);
            return at != discardedAt_.end() && at->second == document.model().contentVersion.peek();
        };
        const auto next = std::find_if(documents.begin(), documents.end(), [&](const auto& document) {
            return document->isDocumentEdited() && dynamic_cast<DocumentWindowController*>(document->window())
                && !discarded(*document);
        });
        if (next == documents.end())
            return true;
        auto& window = dynamic_cast<DocumentWindowController&>(*(*next)->window());
        window.bringToFront();
        if (!settleUnsavedChanges(window))
            return false;
        if ((*next)->isDocumentEdited())
            discardedAt_[next->get()] = (*next)->model().contentVersion.peek();
    }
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
    // What was changed while the files were read is asked about too; a
    // Cancel then keeps the editor, taking later starts again.
    stage_ = Stage::askingAgain;
    const bool settled = settleEveryUnsavedDocument();
    discardedAt_.clear();
    if (!settled) {
        stage_ = Stage::running;
        hooks_.resumeTakingRequests();
        return;
    }
    stage_ = Stage::closing;
    const auto documents = hooks_.documents.documents();
    for (const auto& document : documents)
        if (auto* window = dynamic_cast<DocumentWindowController*>(document->window()))
            window->close();
    stage_ = Stage::ended;
    DropWindowController::closeCurrent();
    hooks_.terminate();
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
