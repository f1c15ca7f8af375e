#pragma once

#include "ui/kit/DialogRunner.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

namespace zorv {

class AudioDocument;
class DocumentController;
class DocumentWindowController;

// How the application ends, by Quit or with nothing left on screen, and the
// questions about unsaved changes on the way: the steps and their order are
// docs/ARCHITECTURE.md's "Ending a run". A window's close, a Quit and each
// answer are steps of this one sequence, which knows for every document
// whether it is unsettled, asked (its question up, or the save it was told
// under way) or settled (saved, or its changes discarded). Each question is
// a sheet over its window, answered through its completion: no step runs
// inside another's. Main thread only.
class QuitSequence final {
public:
    struct Hooks {
        DocumentController& documents;
        // Opens the unsaved-changes question over its window.
        SheetOpener openSheet;
        // Whether a file is still being read to open.
        std::function<bool()> opening;
        // Stops waiting for the files being read whose disk does not answer
        // within a file system's patience: they go into Open Recent.
        std::function<void()> passOverUnansweredOpens;
        // No document, none being read, and no window shown.
        std::function<bool()> nothingOnScreen;
        // Stop and resume taking later starts' requests (stopping hands
        // those taken before to the application).
        std::function<void()> stopTakingRequests;
        std::function<void()> resumeTakingRequests;
        // Ends the application.
        std::function<void()> terminate;
    };

    explicit QuitSequence(Hooks hooks);
    QuitSequence(const QuitSequence&) = delete;
    QuitSequence& operator=(const QuitSequence&) = delete;

    // Quit. Asked while a quit is under way, it is that quit: the newest
    // question up, or the dialog it waits for, comes to the front. Asked
    // while questions are up (a window's close asked about, or those of a
    // quit cancelled meanwhile), it waits for their answers: a Cancel, or a
    // save that does not happen, cancels it too.
    void quit();
    // Ends the application when nothing is on screen, the requests of later
    // starts taken until then included: true when it ends.
    bool endIfNothingOnScreen();
    // A file being read to open was read, or could not be: a quit that
    // waited for the last of them goes on.
    void openEnded();
    // Whether the application is ending: a quit under way, or an end with
    // nothing on screen. (While the quit asks, a window is up, so nothing
    // that asks this can find the screen empty.)
    bool isEnding() const { return stage_ != Stage::running; }
    // Whether a document window may close now: at once while Quit closes
    // the windows, and where its document has no unsaved changes or is
    // settled. Otherwise its document is asked about (or, asked already,
    // its question comes forward) and the window closes once the answer
    // lets it. A close asked while a quit is under way is part of it: a
    // Cancel, or a save that does not happen, cancels the quit too.
    bool mayClose(DocumentWindowController& window);
    // A document window closed: its document is no longer asked about.
    void closeEnded(const AudioDocument& document);
    // Quit's keys in a window whose question is up (kept through long work
    // from before the question): where an unsaved-changes question is up,
    // quit(); under any other dialog nothing, as the window's other keys do
    // nothing then.
    void quitUnderAQuestion();

private:
    enum class Stage {
        running,         // not ending
        asking,          // Quit's questions about unsaved changes
        waitingForOpens, // Quit waits for the files still being read
        askingAgain,     // Quit asks about what was changed meanwhile
        closing,         // Quit closes every document window
        ended,           // the application was told to end
    };
    // `leave`: quit leaving the file a disk that does not answer holds.
    enum class Answer { save, discard, leave, cancel };
    // A document asked about, or settled: one without an entry is unsettled.
    struct Standing {
        enum class Is {
            asked,     // its question is up, or the save it was told runs
            discarded, // its changes, at `version`, are to go
        } is = Is::asked;
        int64_t version = 0;
        QPointer<QDialog> question;
        // The order the questions came up in.
        uint64_t askedAs = 0;
        // Whether its window's close waits for the answer (or, discarded,
        // was told to go by it).
        bool closeWaits = false;
    };

    // Whether a quit is under way (asking, waiting or closing).
    bool quitting() const;
    // Whether the document's changes, at their version now, are to go.
    bool discarded(const AudioDocument& document) const;
    // Whether the document's changes are settled: none, or to be discarded.
    bool settled(const AudioDocument& document) const;
    bool anyQuestionUp() const;
    // Puts the unsaved-changes question about the window's document up.
    void ask(DocumentWindowController& window);
    // Puts up the question whether to quit leaving `file`, which a command
    // of the window waits for on a disk that does not answer.
    void askToLeave(DocumentWindowController& window, const std::filesystem::path& file);
    // Records the window's document as asked by the question `open` puts
    // up, whose answer it hands on.
    void putUp(DocumentWindowController& window, const std::function<QDialog*(std::function<void(Answer)>)>& open);
    // Carries out an answer, then takes the next step of the closes and the
    // quit waiting for it.
    void answered(const std::weak_ptr<AudioDocument>& document, Answer answer);
    // The quit's next step: asks about the next unsettled document once no
    // question is up and no dialog is over its window; true once every
    // document is settled.
    bool everyDocumentSettled();
    // Quit's questions, then the wait for the files being read.
    void askFirst();
    // Once no file is being read: asks about what changed meanwhile, closes
    // every document and ends.
    void endOnceOpened();
    void askAgainAndEnd();
    // The quit goes on where it is once `dialog` (over a window, not a
    // question) has ended.
    void waitFor(QDialog& dialog);
    // Where a quit asks, it goes on from where it is (nothing when it waits).
    void resume();
    // Cancels the quit: the editor goes on, taking later starts again. The
    // answers it was given are forgotten (a close's stands); questions
    // still up stay.
    void stopQuitting();
    // The newest question up, or else the dialog the quit waits for, comes
    // to the front, active.
    void bringDialogForward();
    // Looks again, a file system's patience later, at the files still being
    // read (once at a time).
    void lookAgainLater();

    Hooks hooks_;
    Stage stage_ = Stage::running;
    std::map<const AudioDocument*, Standing> standings_;
    uint64_t questionsAsked_ = 0;
    // The window whose close is being decided (mayClose runs): it closes
    // as that call returns, never from inside it.
    DocumentWindowController* deciding_ = nullptr;
    // The dialog (not a question) over a window the quit waits for.
    QPointer<QDialog> waitedFor_;
    bool lookingAgain_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace zorv
