#pragma once

#include "ui/kit/DialogRunner.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace zorv {

class AudioDocument;
class DocumentController;
class DocumentWindowController;

// How the application ends, by Quit or with nothing left on screen, and the
// questions about unsaved changes on the way: the steps and their order are
// docs/ARCHITECTURE.md's "Ending a run". Main thread only.
class QuitSequence final {
public:
    struct Hooks {
        DocumentController& documents;
        // Runs the unsaved-changes question.
        DialogRunner runDialog;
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

    // Quit. Asked while a quit is under way, it is that quit: the dialog it
    // asks or waits for comes to the front. Asked while a window's close is
    // asked about (its question up), it waits for the answer: it runs once
    // the window has closed (closeEnded), and a Cancel cancels it too.
    void quit();
    // Ends the application when nothing is on screen, the requests of later
    // starts taken until then included: true when it ends.
    bool endIfNothingOnScreen();
    // A file being read to open was read, or could not be: a quit that
    // waited for the last of them goes on.
    void openEnded();
    // Whether the application is ending (Quit past its first questions, or
    // an end with nothing on screen).
    bool isEnding() const { return stage_ != Stage::running && stage_ != Stage::asking; }
    // Whether a document window may close: while Quit closes the windows it
    // settled, at once; otherwise once its unsaved changes, if any, were
    // asked about (and saved when told). A close asked while a quit is under
    // way is part of it: the quit asks no more about the window, and a Cancel
    // (or a save that does not happen) cancels the quit too.
    bool mayClose(DocumentWindowController& window);
    // A document window closed: a quit that waited for its close runs now.
    void closeEnded();
    // Quit's keys in a window whose question is up (kept through long work
    // from before the question): where a close asks, quit(); under any
    // other question nothing, as the window's other keys do nothing then.
    void quitUnderAQuestion();

private:
    enum class Stage {
        running,         // not ending
        asking,          // Quit's first questions
        waitingForOpens, // Quit waits for the files still being read
        askingAgain,     // Quit asks about what was changed meanwhile
        closing,         // Quit closes every document window
        ended,           // the application was told to end
    };
    enum class Settled {
        yes,
        no,      // the quit is not to happen
        waiting, // for a dialog over a window: the quit goes on once it ends
    };

    bool settleUnsavedChanges(DocumentWindowController& window);
    // Runs a question of the quit's or a close's, known as up meanwhile.
    DialogRunner questionRunner();
    // Asks whether to quit leaving `file`, which the window's command waits
    // to write or read on a disk that does not answer: true to quit.
    bool quitLeavingHeldFile(DocumentWindowController& window, const std::filesystem::path& file);
    // Asks about every document with unsaved changes whose window's close
    // was not accepted, each once no other dialog is over its window.
    Settled settleEveryUnsavedDocument();
    // The same, true once every document is settled; a quit not to happen
    // stops here, and one that waits for a dialog goes on once it ends.
    bool everyDocumentSettled();
    // Quit's first questions, then the wait for the files being read.
    void askFirst();
    // Once no file is being read: asks about what changed meanwhile, closes
    // every document and ends.
    void endOnceOpened();
    void askAgainAndEnd();
    // The quit goes on where it stopped once `dialog` has ended.
    void waitFor(QDialog& dialog);
    void resume();
    // Cancels the quit: the editor goes on, taking later starts again.
    void stopQuitting();
    // The dialog the quit asks or waits for comes to the front, active.
    void bringDialogForward();
    // Looks again, a file system's patience later, at the files still being
    // read (once at a time).
    void lookAgainLater();

    Hooks hooks_;
    Stage stage_ = Stage::running;
    // The documents whose unsaved changes a quit was told to discard, with
    // the version of their contents then: a change made after that (while
    // the quit waits for files being read) is asked about again.
    std::map<const AudioDocument*, int64_t> discardedAt_;
    bool lookingAgain_ = false;
    // The closes whose question is up, and whether a quit waits for them.
    int closesAsked_ = 0;
    bool quitAfterClose_ = false;
    // While the quit's own question is up: whether a close asked meanwhile
    // was cancelled (the quit stops once that question is answered).
    bool quitQuestionUp_ = false;
    bool closeCancelledMeanwhile_ = false;
    // The questions up (the quit's and the closes'), newest last.
    std::vector<QPointer<QDialog>> questions_;
    // The dialog the quit waits for to end, and the number of that wait:
    // the end of an earlier one, or of one the quit stopped meanwhile, goes
    // for nothing.
    QPointer<QDialog> waitedFor_;
    int wait_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace zorv
