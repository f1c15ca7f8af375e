// The application as a whole: launching, the drop window coming and going,
// opening files (dropped, broken, missing), the menu bars following the
// shortcut store, and key presses reaching a real document.

#include "app/document/DocumentTestSupport.h"
#include "support/WriteFailures.h"
#include "app/shell/ShellTestSupport.h"

#include "app/shell/AboutDialog.h"
#include "app/shell/AppDelegate.h"
#include "audio/flac/FlacStream.h"
#include "app/shell/DocumentHostingView.h"
#include "app/shell/DocumentWindowController.h"
#include "app/shell/DropWindowController.h"
#include "app/shell/LoopWindow.h"
#include "app/shell/RecentDocuments.h"
#include "app/saving/SavePanelFields.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/system/Beep.h"
#include "platform/threads/Dispatch.h"
#include "settings/Preferences.h"
#include "settings/ShortcutStore.h"
#include "support/AlertAnswers.h"
#include "support/FatStick.h"
#include "support/Fixtures.h"
#include "support/HangGuard.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QScopeGuard>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <fstream>
#include <unistd.h>

namespace zorv {
namespace {

using Alert = test::AskedAlert;

// Builds an AppDelegate with the audio devices off and with two of its outward effects turned into
// records: alerts go to alerts_ and ending the application adds to terminations_. Tests call the
// delegate and then spin the main loop until a condition holds, because files are read in the
// background and their windows appear later. The stored defaults, the shortcut store and the open
// windows belong to the whole process, so SetUp and TearDown have to put them back for the next
// test.
class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A window frame or launch preference stored by an earlier test would change what this one
        // sees. Removing the keys means a test starts with both absent, and an absent launch
        // preference counts as on.
        platform::UserDefaults::standard().remove(DocumentWindowController::frameName);
        platform::UserDefaults::standard().remove(Preferences::emptyWindowAtLaunchKey);
    }
    void TearDown() override
    {
        // The delegate goes first, so closing the remaining windows afterwards cannot make it
        // bring back the drop window or call terminate on a fixture that is going away.
        delegate_.reset();
        test::closeAllWindows();
        // Objects given to deleteLater normally wait for an event loop, and none runs between
        // tests. Sending the deferred deletes here destroys them now instead of in the middle of
        // the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ShortcutStore::shared().resetAll();
    }

    // Replaces delegate_ and returns the new one. The alert callback is overwritten whatever the
    // caller passed, so a test that needs the application's real message box has to construct its
    // AppDelegate itself, as the two tests about alerts staying above windows do.
    AppDelegate& delegate(AppDelegate::Options options = {})
    {
        options.startAudioDevices = false;
        options.alert = [this](const QString& text, const QString& detail) { alerts_.push_back({text, detail, {}}); };
        // A terminate callback from the caller is kept, which lets a test record the state at the
        // moment of ending. A test that passes its own and still reads terminations_ has to count
        // there itself.
        if (!options.terminate)
            options.terminate = [this] { ++terminations_; };
        // The new delegate is constructed before the assignment destroys the old one. Tests that
        // loop over cases therefore reset delegate_ at the end of a round, so that two delegates
        // never overlap.
        delegate_ = std::make_unique<AppDelegate>(std::move(options));
        return *delegate_;
    }

    // True as well when nothing was ever asked for and when a read failed, so tests that expect a
    // window check the number of windows too. It needs a delegate: delegate_ must not be null.
    bool settled() const { return delegate_->pendingOpens() == 0; }

    // A fresh list on each call, in the order the windows were opened: tests take front() as the
    // first and back() as the newest. The pointers are borrowed and must not be used once their
    // window has closed.
    std::vector<DocumentWindowController*> documentWindows() const { return test::documentWindows(*delegate_); }

    // Members are destroyed in reverse order, so left to itself the delegate would outlive
    // alerts_, which its alert callback writes to. The reset in TearDown ends it while the rest of
    // the fixture still exists.
    std::unique_ptr<AppDelegate> delegate_;
    std::vector<Alert> alerts_;
    int terminations_ = 0;
    test::TestFolder files_;
};

// Looks an item up by the command name kept in the action's data, not by its text, which can
// differ: the item "playStop" reads "Play" while nothing plays. The search goes through submenus
// too. The result is null when no item matches, so a caller that dereferences it directly relies
// on the item being there.
QAction* menuItem(QWidget& menu, const QString& rawValue)
{
    for (QAction* action : menu.findChildren<QAction*>())
        if (action->data().toString() == rawValue)
            return action;
    return nullptr;
}

TEST_F(AppDelegateTest, LaunchingWithAFileOpensItsWindowAndNoDropWindow)
{
    const auto file = files_.writeWav("kick.wav", test::rampBuffer(22050, 2, 44100));
    delegate().finishLaunching({file});
    ASSERT_TRUE(test::runMainLoopUntil([&] { return !documentWindows().empty(); }));
    // "[*]" is the place Qt reserves for the mark of a modified window. windowTitle() returns the
    // title with it unreplaced, so it belongs to the expected text.
    EXPECT_EQ(documentWindows().front()->windowTitle(), QStringLiteral("kick.wav[*]"));
    EXPECT_TRUE(documentWindows().front()->isVisible());
    // The launch's empty-window check is due now; a timer armed after it with
    // the same delay fires after it.
    bool checked = false;
    // The flag turns true in a timer of the same delay, armed later than the launch's own. Without
    // this wait the expectation below would pass simply because the check had not run yet.
    platform::after(AppDelegate::emptyWindowDelay, [&] { checked = true; });
    ASSERT_TRUE(test::runMainLoopUntil([&] { return checked; }));
    EXPECT_EQ(DropWindowController::current(), nullptr);
    EXPECT_TRUE(alerts_.empty());
}

// Calls the check directly, so no delay has to pass. A case ends in one of two ways: the drop
// window shows and nothing terminates, or there is no drop window and terminate was called once.
TEST_F(AppDelegateTest, TheEmptyWindowCheckFollowsThePreference)
{
    struct Case {
        std::optional<bool> preference;
        bool dropWindow;
        int terminations;
    };
    // The absent case has to come first. The other two store a value and nothing removes it
    // between rounds, so a later "absent" would really test the value stored before it.
    const Case cases[] = {{std::nullopt, true, 0}, {true, true, 0}, {false, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preference ? (*c.preference ? "on" : "off") : "absent");
        // The counter belongs to the fixture and is shared by the rounds. Closing a drop window
        // with nothing open can end the application as well, so each round counts from zero.
        terminations_ = 0;
        if (c.preference)
            platform::UserDefaults::standard().set(Preferences::emptyWindowAtLaunchKey, *c.preference);
        delegate().checkEmptyWindow();
        EXPECT_EQ(DropWindowController::current() != nullptr, c.dropWindow);
        EXPECT_EQ(terminations_, c.terminations);
        DropWindowController::closeCurrent();
        delegate_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AppDelegateTest, ClosingTheLastDocumentWindowBringsBackTheDropWindow)
{
    delegate().openFiles({files_.writeWav("a.wav", test::rampBuffer(4410, 1, 44100))});
    ASSERT_TRUE(test::runMainLoopUntil([&] { return !documentWindows().empty(); }));
    documentWindows().front()->close();
    // Waits for the document to leave the list, not merely for its window to be hidden, because
    // the drop window is expected once no document is left.
    ASSERT_TRUE(test::runMainLoopUntil([&] { return delegate_->documents().documents().empty(); }));
    ASSERT_NE(DropWindowController::current(), nullptr);

    // Closing the drop window with nothing open ends the application.
    DropWindowController::current()->close();
    // The end may come in a later turn of the main loop than the close, so the loop is run until
    // it has been counted.
    EXPECT_TRUE(test::runMainLoopUntil([&] { return terminations_ == 1; }));
}

// Records the steps of an ending in order. The delegate first calls stopTakingRequests, then
// either terminate or resumeTakingRequests. A request handed over inside the stop callback plays
// the one taken at the last moment: a quit goes on to its end regardless, while an ending that
// came from having nothing to show is called off.
TEST_F(AppDelegateTest, EndingStopsTakingLaterStartsFirstAndOneTakenJustBeforeIsStillOpened)
{
    namespace fs = std::filesystem;
    const auto a = files_.writeWav("a.wav", test::rampBuffer(4410, 1, 44100));
    const auto b = files_.writeWav("b.wav", test::rampBuffer(4410, 1, 44100));
    const auto quit = [](AppDelegate& app) { app.quit(); };
    // The preference must be off, or the check would show the drop window instead of ending. The
    // value stays in the defaults until the end of the round removes it.
    const auto emptyWindowCheck = [](AppDelegate& app) {
        platform::UserDefaults::standard().set(Preferences::emptyWindowAtLaunchKey, false);
        app.checkEmptyWindow();
    };
    // The assertion returns from this lambda alone, not from the test. If it fails, the round goes
    // on without a close and its recorded steps then differ as well.
    const auto closeDropWindow = [](AppDelegate& app) {
        app.reopen(); // nothing shown: the drop window
        ASSERT_NE(DropWindowController::current(), nullptr);
        DropWindowController::current()->close();
    };
    struct Case {
        const char* name;
        std::vector<fs::path> open;
        std::function<void(AppDelegate&)> end;
        // The request the channel took just before it stopped; none when none.
        std::optional<std::vector<fs::path>> taken;
        std::vector<std::string> happened;
        // Open afterwards when it did not end; in Open Recent, newest first,
        // when it ended (a request taken is read, and closes with the rest).
        std::vector<fs::path> documents;
    };
    // In the second case a is open and the quit records "stop with 1 window". The callback hands
    // over b, which is read and joins the recent files, the windows close, and terminate records
    // "end with 0 windows" with the recent files b, a. An empty list in the taken column is not
    // the same as none: it is a request that was taken and names no files, which means reopen.
    const Case cases[] = {
        {"quit", {a}, quit, std::nullopt, {"stop with 1 window", "end with 0 windows"}, {a}},
        {"quit with a request taken", {a}, quit, std::vector<fs::path>{b}, {"stop with 1 window", "end with 0 windows"},
         {b, a}},
        {"nothing to show", {}, emptyWindowCheck, std::nullopt, {"stop with 0 windows", "end with 0 windows"}, {}},
        {"nothing to show but a request taken", {}, emptyWindowCheck, std::vector<fs::path>{b},
         {"stop with 0 windows", "resume"}, {b}},
        {"nothing to show but a reopen taken", {}, emptyWindowCheck, std::vector<fs::path>{},
         {"stop with 0 windows", "resume"}, {}},
        {"drop window closed", {}, closeDropWindow, std::nullopt, {"stop with 0 windows", "end with 0 windows"}, {}},
        {"drop window closed but a request taken", {}, closeDropWindow, std::vector<fs::path>{b},
         {"stop with 0 windows", "resume"}, {b}},
    };
    // Counts visible windows, not listed ones, so that a window already closed but not yet gone
    // from the list does not show up in the recorded text.
    const auto shownWindows = [&] {
        std::size_t shown = 0;
        for (DocumentWindowController* window : documentWindows())
            shown += window->isVisible() ? 1 : 0;
        return std::to_string(shown) + (shown == 1 ? " window" : " windows");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> happened;
        std::vector<fs::path> recentAtEnd;
        terminations_ = 0;
        AppDelegate::Options options;
        // The windows and the recent files are read inside the callback because the question is
        // what holds at the moment the application ends, not after the test has let further events
        // run.
        options.terminate = [&] {
            ++terminations_;
            happened.push_back("end with " + shownWindows());
            recentAtEnd = delegate_->recentDocuments().files();
        };
        // Calls back into the delegate while it is in the middle of ending, which is the last
        // moment a request can still arrive. The windows are counted first, so the text describes
        // the state before that request.
        options.stopTakingRequests = [&] {
            happened.push_back("stop with " + shownWindows());
            if (c.taken)
                delegate_->openLaterStart(*c.taken);
        };
        options.resumeTakingRequests = [&] { happened.push_back("resume"); };
        // The recent files are kept in the defaults. Removing them before the delegate is made
        // lets the list hold nothing but this round's files.
        platform::UserDefaults::standard().remove(RecentDocuments::defaultsKey);
        delegate(std::move(options));
        if (!c.open.empty()) {
            delegate_->openFiles(c.open);
            // Both conditions are needed: settled() alone holds after a failed read too, and the
            // number of windows alone does not show that nothing is pending.
            ASSERT_TRUE(test::runMainLoopUntil([&] { return settled() && documentWindows().size() == c.open.size(); }));
        }
        c.end(*delegate_);
        // What the end posted runs, the files it opens are read, and what
        // waited for them runs.
        test::settleEvents();
        ASSERT_TRUE(test::runMainLoopUntil([&] { return settled(); }));
        test::settleEvents();
        EXPECT_EQ(happened, c.happened);
        // For an ending that went through, the documents column is compared with the recent files
        // in their order. The open documents are compared further down, and that is done for an
        // ending that was called off.
        if (terminations_ > 0) {
            EXPECT_EQ(recentAtEnd, c.documents);
        }
        // A last entry of "resume" means that the application stayed alive and takes requests
        // again, so what it has open now is what counts.
        if (!happened.empty() && happened.back() == "resume") {
            std::vector<fs::path> documents;
            for (const auto& document : delegate_->documents().documents())
                documents.push_back(document->fileURL().value_or(fs::path()));
            EXPECT_EQ(documents, c.documents);
            // The reopen event shows the drop window.
            EXPECT_EQ(DropWindowController::current() != nullptr, c.taken && c.taken->empty());
        }
        DropWindowController::closeCurrent();
        delegate_.reset();
        test::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The empty window check stored false here. Left in place, it would still be off for the
        // rounds that follow, among them those that close the drop window.
        platform::UserDefaults::standard().remove(Preferences::emptyWindowAtLaunchKey);
    }
}

// A minimised document window counts as not shown, so reopening gives the drop window in both
// cases and leaves the minimised window as it is.
TEST_F(AppDelegateTest, ReopeningWithNoWindowShownShowsTheDropWindow)
{
    struct Case {
        const char* name;
        bool minimisedDocument;
    };
    for (const Case c : {Case{"nothing open", false}, Case{"a minimised document window", true}}) {
        SCOPED_TRACE(c.name);
        delegate();
        if (c.minimisedDocument) {
            delegate_->openFiles({files_.writeWav("a.wav", test::rampBuffer(4410, 1, 44100))});
            ASSERT_TRUE(test::runMainLoopUntil([&] { return !documentWindows().empty(); }));
            documentWindows().front()->showMinimized();
            // The window system may apply the minimised state later. Reopening before that would
            // find a window still shown and test the other path.
            ASSERT_TRUE(test::runMainLoopUntil([&] { return documentWindows().front()->isMinimized(); }));
        }
        // Guards the meaning of the next check: a drop window that was already there would make
        // the reopen look successful without doing anything.
        ASSERT_EQ(DropWindowController::current(), nullptr);
        delegate_->reopen();
        ASSERT_NE(DropWindowController::current(), nullptr);
        EXPECT_TRUE(DropWindowController::current()->isVisible());
        // Again: the same drop window, still the only one.
        DropWindowController* drop = DropWindowController::current();
        delegate_->reopen();
        // Compares the pointers, not just the presence of a window: a second reopen that replaced
        // the drop window with a new one would fail here.
        EXPECT_EQ(DropWindowController::current(), drop);
        if (c.minimisedDocument) {
            EXPECT_TRUE(documentWindows().front()->isMinimized());
        }
        DropWindowController::closeCurrent();
        delegate_.reset();
        test::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AppDelegateTest, ReopeningWithWindowsShownBringsTheFrontOneForward)
{
    delegate().openFiles({files_.writeWav("a.wav", test::rampBuffer(4410, 1, 44100))});
    // The files are opened one after the other because files read together open in whatever order
    // their reads end. Only so is index 0 certain to be a.wav and index 1 b.wav.
    ASSERT_TRUE(test::runMainLoopUntil([&] { return documentWindows().size() == 1; }));
    delegate_->openFiles({files_.writeWav("b.wav", test::rampBuffer(4410, 1, 44100))});
    ASSERT_TRUE(test::runMainLoopUntil([&] { return documentWindows().size() == 2; }));
    DocumentWindowController* a = documentWindows()[0];
    DocumentWindowController* b = documentWindows()[1];
    // The person works in the windows, then in another application.
    QWindow elsewhere;
    // Asking for activation is a request that the window system answers later, so the lambda waits
    // and returns whether the window really became the active one.
    const auto activate = [](QWidget& window) {
        window.activateWindow();
        return test::runMainLoopUntil([&] { return QApplication::activeWindow() == &window; });
    };
    // A plain QWindow is no widget, so while it has the focus QApplication::activeWindow() is
    // null, just as when the person works in another application. Both are checked, because the
    // reopen has to start with none of the widget windows active.
    const auto leave = [&] {
        elsewhere.show();
        elsewhere.requestActivate();
        return test::runMainLoopUntil([&] { return QGuiApplication::focusWindow() == &elsewhere; })
            && QApplication::activeWindow() == nullptr;
    };
    // Whichever was active last comes forward.
    for (DocumentWindowController* front : {a, b}) {
        DocumentWindowController* behind = front == a ? b : a;
        // The window behind is activated first and the front one second, which fixes the order of
        // use. With a in front in one round and b in the other, neither "the first window" nor
        // "the newest window" would pass both.
        ASSERT_TRUE(activate(*behind));
        ASSERT_TRUE(activate(*front));
        ASSERT_TRUE(leave());
        delegate_->reopen();
        EXPECT_TRUE(test::runMainLoopUntil([&] { return QApplication::activeWindow() == front; }));
        EXPECT_EQ(DropWindowController::current(), nullptr);
    }

    // With b.wav's window gone, a.wav's, active before it, is the one in front.
    b->close();
    // The last round activated a and then b. With b closed, a is the most recently used window
    // left, and the reopen below must pick it.
    ASSERT_TRUE(test::runMainLoopUntil([&] { return documentWindows().size() == 1; }));
    ASSERT_TRUE(leave());
    delegate_->reopen();
    EXPECT_TRUE(test::runMainLoopUntil([&] { return QApplication::activeWindow() == a; }));
    EXPECT_EQ(DropWindowController::current(), nullptr);
}

// Runs three requests against a delegate that is already running. A request without files acts as
// a reopen: it shows the drop window when nothing is open and otherwise brings the open window
// forward.
TEST_F(AppDelegateTest, ALaterStartsRequestOpensItsFilesOrIsTheReopenEvent)
{
    namespace fs = std::filesystem;
    const auto a = files_.writeWav("a.wav", test::rampBuffer(4410, 1, 44100));
    const auto b = files_.writeWav("b.wav", test::rampBuffer(4410, 1, 44100));
    const auto c = files_.writeWav("c.wav", test::rampBuffer(4410, 1, 44100));
    struct Case {
        const char* name;
        std::vector<fs::path> open;    // open before the request
        std::vector<fs::path> request; // the later start's files
        bool dropWindow;               // the drop window shows afterwards
        std::vector<fs::path> documents;
    };
    // The documents column is in sorted order because the result is sorted before it is compared.
    // The files share one folder, so a.wav, b.wav and c.wav sort by their names.
    const Case cases[] = {
        {"no files, nothing shown", {}, {}, true, {}},
        {"no files, a window open", {a}, {}, false, {a}},
        {"files", {a}, {b, c}, false, {a, b, c}},
    };
    // From here on c is the case and hides the path c of c.wav. The table above was filled while
    // the name still meant the path.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate();
        if (!c.open.empty()) {
            delegate_->openFiles(c.open);
            ASSERT_TRUE(test::runMainLoopUntil([&] { return settled() && documentWindows().size() == c.open.size(); }));
        }
        // The person is in another application when the start comes.
        QWindow elsewhere;
        elsewhere.show();
        elsewhere.requestActivate();
        // With no widget window active, a window found active after the request was brought
        // forward by the request itself.
        ASSERT_TRUE(test::runMainLoopUntil([&] { return QApplication::activeWindow() == nullptr; }));

        delegate_->openLaterStart(c.request);
        // An empty request leaves nothing pending, so this returns quickly. For the request with b
        // and c it waits until both reads have ended.
        ASSERT_TRUE(test::runMainLoopUntil([&] { return settled(); }));
        EXPECT_EQ(DropWindowController::current() != nullptr, c.dropWindow);
        std::vector<fs::path> documents;
        for (const auto& document : delegate_->documents().documents())
            documents.push_back(document->fileURL().value_or(fs::path()));
        // Files read side by side open in the order their reads end.
        std::sort(documents.begin(), documents.end());
        EXPECT_EQ(documents, c.documents);
        if (!c.open.empty() && c.request.empty()) {
            // The window that was open comes forward.
            EXPECT_TRUE(test::runMainLoopUntil(
                [&] { return QApplication::activeWindow() == documentWindows().front(); }));
        }
        EXPECT_TRUE(alerts_.empty());
        DropWindowController::closeCurrent();
        delegate_.reset();
        test::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AppDelegateTest, ADropOfAnAudioFileAndATextFileOpensExactlyOneDocument)
{
    delegate().checkEmptyWindow();
    DropWindowController* drop = DropWindowController::current();
    ASSERT_NE(drop, nullptr);
    // The upper case extension is deliberate: the drop has to recognise audio files whatever the
    // case of their extension.
    const auto audio = files_.writeWav("a.WAV", test::rampBuffer(4410, 1, 44100));
    const auto text = files_.write("b.txt", ByteString{'h', 'i'});
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(audio.string())),
                  QUrl::fromLocalFile(QString::fromStdString(text.string()))});

    DocumentHostingView& view = drop->hostingView();
    // The drag is played by sending its events straight to the view, so no real pointer or window
    // system drag is involved. The enter event comes first because it is what sets the targeted
    // state that the drop clears again.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(drop->state().targeted.peek());
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &dropped);
    EXPECT_TRUE(dropped.isAccepted());
    EXPECT_FALSE(drop->state().targeted.peek());

    // Waiting for settled() as well leaves time for a wrongly accepted text file to be read and to
    // show up as a second document or an alert.
    ASSERT_TRUE(test::runMainLoopUntil([&] { return settled() && !documentWindows().empty(); }));
    ASSERT_EQ(delegate_->documents().documents().size(), 1u);
    EXPECT_EQ(delegate_->documents().documents().front()->fileURL(), audio);
    EXPECT_EQ(DropWindowController::current(), nullptr) << "the document window replaced the drop window";
    EXPECT_TRUE(alerts_.empty());
}

// Records the top-level widgets in the order they are shown, and which of
// them were message boxes.
class ShowOrder final : public QObject {
public:
    // Whether the window was a message box is noted when it is shown, because the pointer turns
    // null if the window is destroyed later and could not be asked any more.
    struct Shown {
        QPointer<QWidget> window;
        bool alert;
    };
    // A filter on the application object sees the events of the other objects before they do, so
    // windows created later are recorded without having to be known here.
    ShowOrder() { qApp->installEventFilter(this); }
    ~ShowOrder() override { qApp->removeEventFilter(this); }
    std::vector<Shown> shown;

protected:
    // Returns false throughout, so the events still reach their receivers and watching changes
    // nothing. Child widgets get show events too, which is why isWindow() is asked before anything
    // is recorded.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->isWindow() && event->type() == QEvent::Show)
            shown.push_back({widget, qobject_cast<QMessageBox*>(widget) != nullptr});
        return false;
    }
};

// A drop of several files, the first of which cannot be read (its read ends
// first), on the drop window or on a document's window: its alert, the
// application's own message box, comes after every window opened with it and
// over the last of them, so none hides it.
// A FLAC file with bytes after its last frame that are no tag opens, and the
// reader's notice of them is shown in an alert naming the file.
TEST_F(AppDelegateTest, AFileNotAllAudioOpensAndItsNoticeIsShown)
{
    // A whole FLAC file of 4410 stereo frames at 16 bits, to which the next line adds five loose
    // bytes. That number comes back in the notice as "The 5 bytes after the last FLAC frame".
    ByteString flac = AudioFileCodec::verbatimFLAC(test::rampBuffer(4410, 2, 44100), 16);
    flac.insert(flac.end(), {1, 2, 3, 4, 5});
    delegate().finishLaunching({files_.write("stray.flac", flac)});
    ASSERT_TRUE(test::runMainLoopUntil([&] { return !documentWindows().empty() && settled(); }));
    // One alert, not none and not several: the file opens, and its notice takes the same way as
    // the errors do, through the delegate's alert callback.
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0].text, QStringLiteral("The document “stray.flac” was opened, but not all of it is audio."));
    EXPECT_TRUE(alerts_[0].detail.startsWith(QStringLiteral("The 5 bytes after the last FLAC frame"))) << alerts_[0].detail.toStdString();
}

// The delegate is built here without an alert callback so that the real message box appears.
// ShowOrder then gives the order in which the windows and the alert were shown, and the alert's
// parent tells which window it lies over.
TEST_F(AppDelegateTest, TheAlertOfAFileThatCannotBeOpenedComesAboveTheWindowsOpenedWithIt)
{
    // These twelve bytes are a RIFF and WAVE header with no chunk after it, so there is no audio
    // to read and the read ends almost at once.
    QList<QUrl> urls{QUrl::fromLocalFile(QString::fromStdString(
        files_.write("broken.wav", ByteString{'R', 'I', 'F', 'F', 1, 0, 0, 0, 'W', 'A', 'V', 'E'}).string()))};
    // 441000 frames at 44100 per second are ten seconds of stereo in each file. Their reads take
    // longer than the broken file's, so the error is known while the windows are still to come.
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"})
        urls.append(QUrl::fromLocalFile(
            QString::fromStdString(files_.writeWav(name, test::rampBuffer(441000, 2, 44100)).string())));
    const auto open = files_.writeWav("open.wav", test::rampBuffer(4410, 1, 44100));
    for (const bool onTheDropWindow : {true, false}) {
        SCOPED_TRACE(onTheDropWindow ? "on the drop window" : "on a document window");
        // Clears what the round before left behind. The delegate goes before the windows, so
        // closing them sets nothing off in it.
        delegate_.reset();
        test::closeAllWindows();
        AppDelegate::Options options;
        options.startAudioDevices = false;
        options.terminate = [this] { ++terminations_; };
        delegate_ = std::make_unique<AppDelegate>(std::move(options));
        DocumentHostingView* target = nullptr;
        if (onTheDropWindow) {
            delegate_->checkEmptyWindow();
            ASSERT_NE(DropWindowController::current(), nullptr);
            target = &DropWindowController::current()->hostingView();
        } else {
            delegate_->openFiles({open});
            ASSERT_TRUE(test::runMainLoopUntil([&] { return settled() && documentWindows().size() == 1; }));
            target = &documentWindows().front()->hostingView();
        }
        // No window is open on the drop window and one on a document window, so the wait below
        // ends at four windows in the first round and at five in the second.
        const std::size_t before = documentWindows().size();
        QMimeData data;
        data.setUrls(urls);
        // Installed after the target window is up, so that the list holds what the drop itself
        // shows. Were it made earlier, the target document's window would count among the opened
        // ones.
        ShowOrder order;
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        ASSERT_TRUE(dropped.isAccepted());
        ASSERT_TRUE(test::runMainLoopUntil([&] { return settled() && documentWindows().size() == before + 4; }));
        // The last window being there does not mean that the alert has been shown yet. Letting the
        // waiting events run gives it the chance before the list is searched.
        test::settleEvents();

        const auto isAlert = [](const ShowOrder::Shown& shown) { return shown.alert; };
        const auto alertShown = std::find_if(order.shown.begin(), order.shown.end(), isAlert);
        ASSERT_NE(alertShown, order.shown.end()) << "no alert";
        auto* alert = qobject_cast<QMessageBox*>(alertShown->window.data());
        // The recorded pointer is null if the message box was destroyed, which is what happens to
        // a child when the window it belongs to goes away.
        ASSERT_NE(alert, nullptr) << "the alert went away with the window it was over";
        // Closes the alert on every way out of the round, a failed assertion included, so that no
        // modal box stays open to block the windows of the next round.
        const auto closeAlert = qScopeGuard([&] { alert->close(); });
        EXPECT_TRUE(alert->isVisible());
        EXPECT_TRUE(alert->text().contains(QStringLiteral("broken.wav")));
        std::vector<QWidget*> opened;
        // Goes through all windows in the order they were shown. The cast leaves out the alert
        // itself and anything else that is no document window, and also yields null for a window
        // that is gone.
        for (auto shown = order.shown.begin(); shown != order.shown.end(); ++shown) {
            if (!dynamic_cast<DocumentWindowController*>(shown->window.data()))
                continue;
            opened.push_back(shown->window);
            // Compares positions in the list: a document window recorded after the alert has an
            // index that is not smaller and fails with its title.
            EXPECT_LT(shown - order.shown.begin(), alertShown - order.shown.begin())
                << shown->window->windowTitle().toStdString() << " shown after the alert";
        }
        ASSERT_EQ(opened.size(), 4u);
        EXPECT_EQ(alert->parentWidget(), opened.back());
        ASSERT_NE(alert->windowHandle(), nullptr);
        // The widget's parent alone does not place the box on the screen. The transient parent of
        // the native window is what the window manager goes by when it keeps one window above
        // another.
        EXPECT_EQ(alert->windowHandle()->transientParent(), opened.back()->windowHandle());
    }
}

// The alert of a later start's file that could not be opened waits for its
// answer over the window in front; the windows later starts open after it
// do not hide it: it goes over each of them, which the window manager keeps
// it above, and stays the active window.
TEST_F(AppDelegateTest, TheAlertOfALaterStartsFileStaysAboveTheWindowsLaterStartsOpen)
{
    const auto broken = files_.write("broken.wav", ByteString{'R', 'I', 'F', 'F', 1, 0, 0, 0, 'W', 'A', 'V', 'E'});
    const auto a = files_.writeWav("a.wav", test::rampBuffer(4410, 1, 44100));
    const auto b = files_.writeWav("b.wav", test::rampBuffer(4410, 1, 44100));
    const auto c = files_.writeWav("c.wav", test::rampBuffer(4410, 1, 44100));
    // No alert callback is set and the fixture's delegate() is not used, because this test needs
    // the real message box and its window.
    AppDelegate::Options options;
    options.startAudioDevices = false;
    options.terminate = [this] { ++terminations_; };
    delegate_ = std::make_unique<AppDelegate>(std::move(options));
    // One good file comes first, so that a document window exists for the alert to lie over when
    // the broken file fails.
    delegate_->openLaterStart({a});
    ASSERT_TRUE(test::runMainLoopUntil([&] { return settled() && documentWindows().size() == 1; }));

    delegate_->openLaterStart({broken});
    ASSERT_TRUE(test::runMainLoopUntil([&] { return settled(); }));
    // The box is modal but does not hold up the caller: the wait above returned while it is still
    // open. The guarded pointer turns null if the box is destroyed during the test, so the guard
    // below can ask before closing it.
    QPointer<QMessageBox> alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(alert, nullptr) << "no alert";
    const auto closeAlert = qScopeGuard([&] {
        if (alert)
            alert->close();
    });
    ASSERT_TRUE(alert->text().contains(QStringLiteral("broken.wav")));

    for (const auto& later : {b, c}) {
        SCOPED_TRACE(later.filename().string());
        // Taken anew in each round: with a.wav open, b.wav brings the number from one to two and
        // c.wav from two to three.
        const std::size_t before = documentWindows().size();
        delegate_->openLaterStart({later});
        ASSERT_TRUE(test::runMainLoopUntil([&] { return settled() && documentWindows().size() == before + 1; }));
        test::settleEvents();
        DocumentWindowController* opened = documentWindows().back();
        // Makes sure that the newest window is the one of the file just asked for before the alert
        // is compared with it.
        ASSERT_EQ(opened->document().fileURL(), later);
        ASSERT_NE(alert, nullptr) << "the alert went away unanswered";
        EXPECT_TRUE(alert->isVisible());
        ASSERT_NE(alert->windowHandle(), nullptr);
        // The alert has to move from the window it was over to the new one. If it kept its old
        // transient parent, the window manager could put the new window on top of it.
        EXPECT_EQ(alert->windowHandle()->transientParent(), opened->windowHandle());
        // Once the activations asked for are done, whichever went last.
        test::runMainLoopUntil([&] {
            // Either window ends the wait, and its result is not used. The expectation below
            // decides which of the two is right and names the active window if it is the wrong
            // one, where a wait for the alert alone would just time out.
            test::settleEvents();
            return QApplication::activeWindow() == alert || QApplication::activeWindow() == opened;
        });
        EXPECT_EQ(QApplication::activeWindow(), alert)
            << "active: " << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString()
                                                            : std::string("none"));
    }
}

// Asks the filter function directly, without a view or any events. An empty result is what makes a
// drag be refused.
TEST_F(AppDelegateTest, DragsWithoutAudioFilesOrFromInsideAreRefused)
{
    const auto folder = files_.path("");
    struct Case {
        const char* name;
        QList<QUrl> urls;
        bool fromInside;
    };
    // Each case has one reason to be refused. The remote address ends in .wav but is no local
    // file, and the last case names a local .wav file that fails solely because the drag began
    // inside the application.
    const Case cases[] = {
        {"text only", {QUrl::fromLocalFile(QStringLiteral("/tmp/notes.txt"))}, false},
        {"folder", {QUrl::fromLocalFile(QString::fromStdString(folder.string()))}, false},
        {"remote audio", {QUrl(QStringLiteral("https://example.org/a.wav"))}, false},
        {"from inside", {QUrl::fromLocalFile(QStringLiteral("/tmp/a.wav"))}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        data.setUrls(c.urls);
        EXPECT_TRUE(DocumentHostingView::audioFiles(&data, c.fromInside).empty());
    }
    QMimeData mixed;
    mixed.setUrls({QUrl::fromLocalFile(QStringLiteral("/x/A.Aif")), QUrl::fromLocalFile(QStringLiteral("/x/b.mp4")),
                   QUrl::fromLocalFile(QStringLiteral("/x/c.flac"))});
    // A.Aif is taken despite its mixed case and b.mp4 is left out, while the two that remain keep
    // the order in which the drag listed them.
    EXPECT_EQ(DocumentHostingView::audioFiles(&mixed, false),
              (std::vector<std::filesystem::path>{"/x/A.Aif", "/x/c.flac"}));
}

TEST_F(AppDelegateTest, FilesThatCannotBeReadAreReportedAndOpenNothing)
{
    // A folder with an audio file's name gets past a look at the extension, so it is the reading
    // that has to report it.
    std::filesystem::create_directory(files_.path("folder.wav"));
    files_.write("empty.wav", ByteString{});
    // The size field holds arbitrary values and the data breaks off after three letters of the
    // next chunk's name, so the header looks right but nothing usable follows.
    files_.write("garbage.wav", ByteString{'R', 'I', 'F', 'F', 9, 9, 9, 9, 'W', 'A', 'V', 'E', 'f', 'm', 't'});
    const auto locked = files_.writeWav("locked.wav", test::rampBuffer(100, 1, 44100));
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    // For root the permission bits do not prevent reading. The file would then open instead of
    // failing, so it joins the list of bad files solely where taking the rights away had an
    // effect.
    const bool canLock = ::access(locked.c_str(), R_OK) != 0; // root reads anyway

    // The file vanished.wav is never written: it stands for a file that is gone by the time it is
    // opened.
    std::vector<std::filesystem::path> bad{files_.path("folder.wav"), files_.path("empty.wav"),
                                           files_.path("garbage.wav"), files_.path("vanished.wav")};
    if (canLock)
        bad.push_back(locked);
    delegate().openFiles(bad);
    ASSERT_TRUE(test::runMainLoopUntil([&] { return settled(); }));
    EXPECT_TRUE(delegate_->documents().documents().empty());
    // One alert for each file: four where the locked file could be read anyway and five otherwise.
    // The exact number also excludes a file being reported twice.
    ASSERT_EQ(alerts_.size(), bad.size());
    // Each file has its alert (in the order the reads finished), naming the
    // file and carrying the reader's reason.
    for (const auto& file : bad) {
        // The alerts come in the order the reads ended, which is not fixed, so each is found by
        // the file name in its text and not by its position.
        const QString name = QString::fromStdString(file.filename().string());
        const auto alert = std::find_if(alerts_.begin(), alerts_.end(),
                                        [&](const Alert& shown) { return shown.text.contains(name); });
        ASSERT_NE(alert, alerts_.end()) << file;
        EXPECT_FALSE(alert->detail.trimmed().isEmpty()) << file;
    }
    // With nothing open the empty state comes back.
    EXPECT_NE(DropWindowController::current(), nullptr);
}

TEST_F(AppDelegateTest, MenuShortcutsFollowTheStoreAtOnce)
{
    delegate().finishLaunching({files_.writeWav("a.wav", test::rampBuffer(4410, 1, 44100))});
    ASSERT_TRUE(test::runMainLoopUntil([&] { return !documentWindows().empty(); }));
    QMenuBar& bar = *documentWindows().front()->menuBar();
    // The actions are looked up once and kept. The later checks thus also show that the same
    // actions change their shortcuts, not that the menus were built anew.
    QAction* save = menuItem(bar, QStringLiteral("save"));
    QAction* saveAs = menuItem(bar, QStringLiteral("saveAs"));
    QAction* reverse = menuItem(bar, QStringLiteral("reverse"));
    ASSERT_TRUE(save && saveAs && reverse);
    EXPECT_EQ(save->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(saveAs->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    EXPECT_EQ(menuItem(bar, QStringLiteral("revert"))->shortcut(), QKeySequence());

    ShortcutStore& store = ShortcutStore::shared();
    // One change gives a command a new shortcut and the other takes one away, and a single save
    // follows them. The actions are read directly after it with no turn of the main loop between,
    // so the menus have to follow within the call.
    store.store(Shortcut{"k", Shortcut::ctrl | Shortcut::alt}, EditorCommand::reverse);
    store.store(std::nullopt, EditorCommand::save);
    store.save();
    EXPECT_EQ(reverse->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+K")));
    EXPECT_EQ(save->shortcut(), QKeySequence());

    // Resetting reaches the menus without a save of its own. Save gets Ctrl+S back and reverse its
    // default Shift+R.
    store.resetAll();
    EXPECT_EQ(save->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(reverse->shortcut(), QKeySequence(QStringLiteral("Shift+R")));
    // Items of the application keep their own keys whatever the store holds.
    bool quitKept = false;
    // Quit is found by its text together with its key. It must still have Ctrl+Q after the changes
    // and the reset above.
    for (QAction* action : bar.findChildren<QAction*>())
        quitKept |= action->text() == QStringLiteral("Quit Zorv Audio Editor")
            && action->shortcut() == QKeySequence(QStringLiteral("Ctrl+Q"));
    EXPECT_TRUE(quitKept);
}

TEST_F(AppDelegateTest, MenusAreValidatedByTheDocument)
{
    delegate().openFiles({files_.writeWav("a.wav", test::rampBuffer(4410, 1, 44100))});
    ASSERT_TRUE(test::runMainLoopUntil([&] { return !documentWindows().empty(); }));
    DocumentWindowController& window = *documentWindows().front();
    QMenuBar& bar = *window.menuBar();
    // The items are brought up to date when a menu is about to show. Sending that signal by hand
    // does the same work without opening popups that would have to be closed again.
    for (QAction* top : bar.actions())
        emit top->menu()->aboutToShow();
    EXPECT_FALSE(menuItem(bar, QStringLiteral("undo"))->isEnabled());
    // The file has one channel, so turning it into mono has nothing to do and is off, while stereo
    // is on. Undo is off because nothing has been changed yet.
    EXPECT_FALSE(menuItem(bar, QStringLiteral("mono"))->isEnabled());
    EXPECT_TRUE(menuItem(bar, QStringLiteral("stereo"))->isEnabled());
    EXPECT_EQ(menuItem(bar, QStringLiteral("playStop"))->text(), QStringLiteral("Play"));
    // Looping is a kept setting of the editor: it may start either way.
    const bool looping = window.document().model().loopEnabled.peek();
    QAction* loop = menuItem(bar, QStringLiteral("loop"));
    EXPECT_TRUE(loop->isCheckable());
    EXPECT_EQ(loop->isChecked(), looping);

    // Triggering the item turns looping over from whatever it was, so the check further down
    // expects the opposite of the value read before.
    loop->trigger();
    // A fade needs a range to work on. The first hundred frames are selected so that the fade item
    // can become enabled.
    window.document().model().selection.set(FrameRange{0, 100});
    // Sent a second time because the enabled and checked states are refreshed on this signal, and
    // both the loop setting and the selection have changed since.
    for (QAction* top : bar.actions())
        emit top->menu()->aboutToShow();
    EXPECT_EQ(loop->isChecked(), !looping);
    EXPECT_TRUE(menuItem(bar, QStringLiteral("fadeIn"))->isEnabled());
}

TEST_F(AppDelegateTest, TheMenuBarHasTheMenusInOrder)
{
    delegate().checkEmptyWindow();
    ASSERT_NE(DropWindowController::current(), nullptr);
    QStringList titles;
    for (QAction* top : DropWindowController::current()->menuBar()->actions())
        titles << top->text();
    EXPECT_EQ(titles, (QStringList{"Zorv Audio Editor", "File", "Edit", "Transport", "Audio", "View", "Window",
                                   "Help"}));
    QStringList file;
    // Index 1 is the File menu, as the list of titles just compared shows. Should that list
    // change, this index has to change with it.
    QMenu* fileMenu = DropWindowController::current()->menuBar()->actions()[1]->menu();
    // Separators have no text of their own, so they are written as "-" to make their places part
    // of the comparison.
    for (QAction* item : fileMenu->actions())
        file << (item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(file, (QStringList{"Open…", "Open Recent", "-", "Close", "Save", "Save As…", "Save Selection As…",
                                 "Save Slices…", "Revert to Saved"}));
}

// The files the Open Recent submenu of a menu bar lists when it opens.
QStringList openRecentFiles(QMenuBar& bar)
{
    QMenu* recent = test::openRecentMenu(bar);
    if (!recent) {
        // A function that returns a value cannot use the fatal assertions, so it adds the failure
        // by hand and returns an empty list.
        ADD_FAILURE() << "no Open Recent submenu";
        return {};
    }
    QStringList files;
    // File entries carry their full path as tooltip. Qt falls back to an action's text when no
    // tooltip was set, so "Clear Menu" has a tooltip that is not empty and has to be left out by
    // its text.
    for (QAction* entry : recent->actions())
        if (!entry->toolTip().isEmpty() && entry->text() != QStringLiteral("Clear Menu"))
            files << entry->toolTip();
    return files;
}

// A file written by Save As becomes the window's document and joins Open
// Recent, also when a Save had to ask for it; a cancelled or failed Save As
// and Save Selection As add nothing.
TEST_F(AppDelegateTest, AFileWrittenBySaveAsJoinsOpenRecentAndNoOtherWriteDoes)
{
    namespace fs = std::filesystem;
    // The recent files are kept in the defaults and SetUp does not clear them. Removing them
    // before the delegate is made lets the exact lists below hold.
    platform::UserDefaults::standard().remove(RecentDocuments::defaultsKey);
    // Each file panel takes the next answer: a folder and a name to accept, or none to cancel.
    struct Answer {
        fs::path folder;
        QString name;
    };
    std::deque<std::optional<Answer>> answers;
    QStringList shownAlerts;
    AppDelegate::Options options;
    // Takes the place of showing a dialog: nothing appears on the screen. Message boxes are noted
    // and answered with 0, and any other dialog takes the next answer from the queue.
    options.runDialog = [&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            shownAlerts << box->text();
            return 0;
        }
        // A panel nobody planned for becomes a test failure and is cancelled. Taking the front of
        // an empty queue would be undefined behaviour.
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected panel " << dialog.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        const auto answer = answers.front();
        answers.pop_front();
        if (!answer)
            return int(QDialog::Rejected);
        // Message boxes have been dealt with above, and what remains here is taken to be a file
        // panel. A new kind of dialog with an answer waiting would need a check before this cast.
        auto& panel = static_cast<QFileDialog&>(dialog);
        panel.setDirectory(QString::fromStdString(answer->folder.string()));
        SavePanelFields::setName(panel, answer->name);
        return int(QDialog::Accepted);
    };
    const fs::path take = files_.writeWav("take.wav", test::rampBuffer(4410, 1, 44100));
    const fs::path tune = files_.path("tune.mp3");
    // The fixture is copied into the test's folder because the song is edited and saved later, and
    // the original has to stay as it is.
    fs::copy_file(test::fixturePath("lame-128k-stereo.mp3"), tune);
    delegate(std::move(options)).openFiles({take});
    ASSERT_TRUE(test::runMainLoopUntil([&] { return settled() && documentWindows().size() == 1; }));
    DocumentWindowController& window = *documentWindows().front();
    AudioDocument& document = window.document();
    const auto recent = [&] { return delegate_->recentDocuments().files(); };
    using Paths = std::vector<fs::path>;
    ASSERT_EQ(recent(), Paths{take});

    answers = {std::nullopt};
    document.perform(EditorCommand::saveAs);
    EXPECT_EQ(recent(), Paths{take}) << "a cancelled Save As";

    const fs::path locked = files_.path("locked");
    fs::create_directory(locked);
    {
        test::ReadOnlyFolder readOnly(locked);
        // Where the folder could not be made read-only the write would succeed, so the part about
        // a failed Save As is left out there.
        if (readOnly.ok()) {
            answers = {Answer{locked, QStringLiteral("kept")}};
            document.perform(EditorCommand::saveAs);
            // The list collects the alerts of the whole test. A size of one therefore also says
            // that the cancelled Save As before reported nothing.
            EXPECT_EQ(shownAlerts.size(), 1) << "the failed write was not reported";
            EXPECT_EQ(document.fileURL(), take);
            EXPECT_EQ(recent(), Paths{take}) << "a failed Save As";
        }
    }

    document.model().select({0, 100});
    answers = {Answer{files_.path(""), QStringLiteral("take selection.wav")}};
    document.perform(EditorCommand::saveSelection);
    // Shows that the selection really was written, so the unchanged recent list below is not just
    // the result of a write that never happened.
    EXPECT_TRUE(fs::exists(files_.path("take selection.wav")));
    EXPECT_EQ(recent(), Paths{take}) << "Save Selection As";

    // The answer gives a name without an extension, and the file that comes out is kept.wav: the
    // format of the document adds it.
    answers = {Answer{files_.path(""), QStringLiteral("kept")}};
    document.perform(EditorCommand::saveAs);
    const fs::path kept = files_.path("kept.wav");
    ASSERT_EQ(document.fileURL(), kept);
    EXPECT_EQ(recent(), (Paths{kept, take}));
    // What the settings file holds, read afresh from the disk once written.
    ASSERT_TRUE(platform::UserDefaults::standard().flush());
    // A second object on the same path has to read the file itself. Asking the shared one would
    // show what is in memory, whether or not it was ever written.
    const platform::UserDefaults onDisk(platform::UserDefaults::standardPath());
    const auto stored = onDisk.array(RecentDocuments::defaultsKey);
    ASSERT_TRUE(stored && !stored->empty());
    // get returns a pointer that is null when the stored value is of another type, so it is
    // checked before the text behind it is read.
    ASSERT_NE(stored->front().get<std::string>(), nullptr);
    EXPECT_EQ(*stored->front().get<std::string>(), kept.string());
    EXPECT_EQ(openRecentFiles(*window.menuBar()),
              (QStringList{QString::fromStdString(kept.string()), QString::fromStdString(take.string())}));

    // Saving a file that cannot be written back asks for a new one: that one is recent too.
    delegate_->openFiles({tune});
    ASSERT_TRUE(test::runMainLoopUntil([&] { return settled() && documentWindows().size() == 2; }));
    AudioDocument& song = documentWindows().back()->document();
    song.model().select({0, 100});
    // Silencing the selection changes the content, so that the Save below has something to write
    // and must ask where.
    song.model().silence();
    answers = {Answer{files_.path(""), QStringLiteral("tune")}};
    song.perform(EditorCommand::save);
    ASSERT_TRUE(song.fileURL());
    EXPECT_EQ(song.fileURL()->parent_path(), take.parent_path());
    // The stem and the folder are what the answer fixed. The extension is left open, and the next
    // check only asks that the new file is not the MP3 that was opened.
    EXPECT_EQ(song.fileURL()->stem(), "tune");
    EXPECT_NE(song.fileURL(), tune);
    // Opening tune.mp3 had already put it in front of kept and take. The file written by the Save
    // goes in front of that, which makes four entries.
    EXPECT_EQ(recent(), (Paths{*song.fileURL(), tune, kept, take}));
    // A remaining answer would mean that one of the commands never opened its panel.
    EXPECT_TRUE(answers.empty());
}

// F10 drops down the first menu of the drop window and of a document
// window, Escape closes it, and Alt pressed and released alone leaves the
// focus and the menu bar alone.
TEST_F(AppDelegateTest, F10OpensTheFirstMenuAndAltAloneDoesNothing)
{
    const auto check = [](QMainWindow& window) {
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, test::mustHappenWithinMs));
        QMenuBar& bar = *window.menuBar();
        // A window may have no focused widget, as can be the case for the drop window. The keys
        // then go to the window itself, and the later comparisons expect the focus to be null
        // again.
        QWidget* focused = QApplication::focusWidget();
        QWidget* typedInto = focused ? focused : &window;

        // Nothing is typed between the press and the release, which is the gesture that moves the
        // focus to the menu bar in some styles. The three checks after it cover the focus and the
        // highlighted menu.
        QTest::keyPress(typedInto, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(typedInto, Qt::Key_Alt, Qt::NoModifier);
        EXPECT_EQ(QApplication::focusWidget(), focused);
        EXPECT_FALSE(bar.hasFocus());
        EXPECT_EQ(bar.activeAction(), nullptr) << "Alt alone highlighted a menu";

        QTest::keyClick(typedInto, Qt::Key_F10);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu, bar.actions().front()->menu());
        EXPECT_EQ(menu->title(), QStringLiteral("Zorv Audio Editor"));
        QTest::keyClick(menu, Qt::Key_Escape);
        // The menu must be closed completely and leave no title highlighted. Otherwise the keys
        // that follow would go to the menu bar instead of the widget that had the focus.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(bar.activeAction(), nullptr);
        EXPECT_FALSE(bar.hasFocus());
        EXPECT_EQ(QApplication::focusWidget(), focused);
    };
    delegate().finishLaunching({}); // puts the key router in place
    delegate_->checkEmptyWindow();
    ASSERT_NE(DropWindowController::current(), nullptr);
    {
        SCOPED_TRACE("drop window");
        check(*DropWindowController::current());
    }
    delegate_->openFiles({files_.writeWav("a.wav", test::rampBuffer(4410, 1, 44100))});
    ASSERT_TRUE(test::runMainLoopUntil([&] { return !documentWindows().empty(); }));
    // Puts the focus into the document's content, so that F10 has to find its way from there to
    // the menu bar.
    documentWindows().front()->hostingView().setFocus();
    {
        SCOPED_TRACE("document window");
        check(*documentWindows().front());
    }
}

// With two document windows open, F10 drops down the first menu of the
// window it is typed in, the active one, never the other window's: each in
// turn, so that neither the first nor the last window opened passes for it.
TEST_F(AppDelegateTest, F10OpensTheMenuBarOfTheActiveWindowOfTwo)
{
    delegate().finishLaunching({}); // puts the key router in place
    delegate_->openFiles({files_.writeWav("a.wav", test::rampBuffer(4410, 1, 44100)),
                          files_.writeWav("b.wav", test::rampBuffer(4410, 1, 44100))});
    // Two files read at once take a while on a busy machine.
    ASSERT_TRUE(test::runMainLoopUntil([&] { return settled() && documentWindows().size() == 2; }));
    // A fixed copy, so that the indexes used in the loop keep meaning the same two windows.
    const std::vector<DocumentWindowController*> windows = documentWindows();
    for (DocumentWindowController* window : {windows[0], windows[1], windows[0]}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, test::mustHappenWithinMs));
        window->hostingView().setFocus();
        // The key is sent to the view inside the window, not to its menu bar, so choosing the
        // right bar is left to the application.
        QTest::keyClick(&window->hostingView(), Qt::Key_F10);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu, window->menuBar()->actions().front()->menu());
        for (DocumentWindowController* other : windows)
            if (other != window) {
                EXPECT_EQ(other->menuBar()->activeAction(), nullptr) << "the other window's menu bar";
            }
        QTest::keyClick(menu, Qt::Key_Escape);
        // Fatal because a menu still open would take the next round's F10 itself, and the failures
        // after that would mislead.
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

// A preferences window with a text field, counting how often it is shown.
class FakePreferences final : public PreferencesWindow {
public:
    // Declared before the field because the field is created with this window as its parent. The
    // window also owns the field and deletes it, so nothing else may.
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    int presented = 0;

    FakePreferences() { (new QVBoxLayout(&window))->addWidget(field); }
    void select(PreferencesTab) override {}
    // Makes the window active itself, because shortcuts typed in it have to find it as the active
    // window. The screen it is given plays no part here.
    void present(QScreen*) override
    {
        ++presented;
        window.show();
        QApplication::setActiveWindow(&window);
    }
    QWidget& widget() override { return window; }
};

// Counts the open panels shown while it runs, answering each with Escape.
class OpenPanelWatch {
public:
    int panels = 0;
    OpenPanelWatch()
    {
        // The panel runs its own event loop inside the call that opened it, so the test's next
        // line is not reached until it closes. The timer keeps firing in that loop and is what
        // gets the panel answered.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (panel && panel->isVisible()) {
                ++panels;
                QTest::keyClick(panel, Qt::Key_Escape);
            }
        });
        timer_.start(10);
    }

private:
    QTimer timer_;
};

// The folder the panels showed last is on a stick that stopped answering
// (its file system's process stopped): the Open panel opens at once in the
// home folder instead, and says why.
TEST_F(AppDelegateTest, TheOpenPanelStartsInTheHomeFolderWhereThePanelsWereLastDoesNotAnswer)
{
    // The stick is a folder named "stick" inside the test's own folder, which is where the folder
    // name in the expected message comes from.
    test::FatStick stick(files_.path(""), 4096);
    // Not every machine can provide such a file system. The test is then skipped with the reason
    // given instead of failing.
    if (stick.whyNot())
        GTEST_SKIP() << *stick.whyNot();
    const std::filesystem::path onStick = files_.writeWav("stick/take.wav", test::rampBuffer(4410, 1, 44100));
    // This is the setting in which Qt's file dialogs remember the folder visited last. The
    // temporary object writes it out when it is destroyed at the end of the statement, before the
    // stick stops.
    QSettings(QSettings::UserScope, QStringLiteral("QtProject"))
        .setValue(QStringLiteral("FileDialog/lastVisited"), QUrl::fromLocalFile(QString::fromStdString(stick.path())));
    // Made while the stick still answers, so that the open panel alone has to cope with the silent
    // disk.
    delegate();
    ASSERT_TRUE(stick.stopAnswering(onStick)) << "the stick still answers";
    // If the call below hangs on the silent disk, the thread running the test can do nothing about
    // it. The guard then takes the stick down, which lets the blocked access end.
    const test::HangGuard guard("the Open panel where the panels were last on a stick that does not answer",
        test::HangGuard::fewDeadlinesLimit, [&] { stick.tearDown(); });
    std::vector<std::pair<QString, QString>> shown; // each panel's folder and message
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!panel || !panel->isVisible())
            return;
        // The folder and the message are read before Escape is sent, because the panel does not
        // outlive its answer.
        shown.emplace_back(panel->directory().absolutePath(), SavePanelFields::message(*panel));
        QTest::keyClick(panel, Qt::Key_Escape);
    });
    watch.start(10);

    // Does not return until the panel is closed, which the timer above sees to from inside the
    // panel's own event loop.
    delegate_->runOpenPanel();

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, QDir::homePath());
    EXPECT_EQ(shown[0].second, QStringLiteral("The disk of the folder “stick” does not answer."));
    // Shows that the panel opened while the stick was silent. Had the stick answered in between,
    // the checks above could have passed without the fallback being quick.
    EXPECT_FALSE(stick.answeredSinceStopped()) << "the stick answered meanwhile";
}

// Quit, Open, Close and Settings… on their keys in windows without a menu
// bar of their own: the preferences window and a document's panel.
TEST_F(AppDelegateTest, TheApplicationsShortcutsWorkInThePreferencesWindowAndThePanels)
{
    FakePreferences* preferences = nullptr;
    AppDelegate::Options options;
    options.preferencesFactory = [&] {
        auto made = std::make_unique<FakePreferences>();
        // The delegate takes over ownership, so the test keeps a plain pointer to look at the
        // window. It is valid as long as the delegate keeps the preferences window.
        preferences = made.get();
        return made;
    };
    delegate(std::move(options)).finishLaunching({files_.writeWav("a.wav", test::rampBuffer(4410, 1, 44100))});
    ASSERT_TRUE(test::runMainLoopUntil([&] { return !documentWindows().empty(); }));
    DocumentWindowController& document = *documentWindows().front();
    delegate_->showPreferences(std::nullopt);
    ASSERT_NE(preferences, nullptr);
    // Open on a shortcut recorded while the window is open.
    ShortcutStore::shared().store(Shortcut{"k", Shortcut::ctrl | Shortcut::alt}, EditorCommand::open);
    ShortcutStore::shared().save();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preferences->window, test::mustHappenWithinMs));
    preferences->field->setFocus();
    QTest::keyClick(preferences->field, Qt::Key_Comma, Qt::ControlModifier);
    // Showing the preferences counted one and Ctrl+Comma shows them again, which makes two. The
    // pointer is still used because the same window is presented anew.
    EXPECT_EQ(preferences->presented, 2);
    {
        // The watch lives just for this key press, so its count covers this panel, and no timer is
        // left to send Escape to a later one.
        OpenPanelWatch watch;
        QTest::keyClick(preferences->field, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(watch.panels, 1);
    }
    QApplication::setActiveWindow(&preferences->window); // back from the panel
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preferences->window, test::mustHappenWithinMs));
    QTest::keyClick(preferences->field, Qt::Key_W, Qt::ControlModifier);
    // Ctrl+W has to close the preferences window it was typed in and leave the document open,
    // although the document's window has a Close of its own.
    EXPECT_FALSE(preferences->window.isVisible());
    EXPECT_TRUE(document.isVisible());
    delegate_->showPreferences(std::nullopt);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preferences->window, test::mustHappenWithinMs));
    QTest::keyClick(preferences->field, Qt::Key_Q, Qt::ControlModifier);
    // The callback from the fixture counts the quit instead of ending the process, so the test can
    // go on to look at the result.
    EXPECT_EQ(terminations_, 1);
}

TEST_F(AppDelegateTest, TheApplicationsShortcutsWorkInADocumentsPanel)
{
    int preferencesAsked = 0;
    AppDelegate::Options options;
    // Counts how often a preferences window is asked for. One request proves that the key reached
    // the application from the panel.
    options.preferencesFactory = [&] {
        ++preferencesAsked;
        return std::make_unique<FakePreferences>();
    };
    delegate(std::move(options)).finishLaunching({files_.writeWav("a.wav", test::rampBuffer(4410, 1, 44100))});
    ASSERT_TRUE(test::runMainLoopUntil([&] { return !documentWindows().empty(); }));
    DocumentWindowController& document = *documentWindows().front();
    document.showLoopWindow(true);
    QWidget* panel = document.loopWindow();
    ASSERT_TRUE(panel && panel->isVisible());
    // Typed while the panel is the active window, then while its document window is.
    QApplication::setActiveWindow(panel);

    QTest::keyClick(panel, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(preferencesAsked, 1);
    QApplication::setActiveWindow(&document);
    {
        OpenPanelWatch watch;
        // The key still goes to the panel although the document window is now the active one, so
        // the shortcut must not depend on the two being the same.
        QTest::keyClick(panel, Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(watch.panels, 1);
    }
    QTest::keyClick(panel, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(terminations_, 1);
}

// Key presses through the application's router into a real document.
class DocumentKeysTest : public AppDelegateTest {
protected:
    // Prepares a document that is open, active and focused, and replaces the ways dialogs are run
    // so that they answer themselves. The base class goes first, because the launch below reads
    // the defaults that it clears.
    void SetUp() override
    {
        AppDelegateTest::SetUp();
        AppDelegate::Options options;
        // A stand-in editor view with the slices-name field.
        options.editorFactory = [this](AudioDocument&, const AudioEditorLayout&, const DocumentRootView::Help&) {
            auto* view = new QWidget;
            nameField_ = new QLineEdit(view);
            (new QVBoxLayout(view))->addWidget(nameField_);
            return view;
        };
        // Every dialog runs modally, as it does for the user, and is answered
        // by a real key press typed into it while it runs.
        options.runDialog = [this](QDialog& dialog) {
            const auto* box = qobject_cast<QMessageBox*>(&dialog);
            // A note has the form "title|text", with nothing after the bar for a dialog that is no
            // message box. A test can thus look for "|Do you want" to be sure that the words begin
            // the text and are not in the title.
            dialogTexts_.push_back(dialog.windowTitle() + QLatin1Char('|') + (box ? box->text() : QString()));
            // The key press is queued before the dialog starts and is delivered once its event
            // loop runs. With the dialog as context the press is dropped if the dialog is
            // destroyed earlier. The key is copied now, so a later change of answerKey_ does not
            // affect a dialog already waiting.
            QTimer::singleShot(0, &dialog, [&dialog, key = answerKey_] { QTest::keyClick(&dialog, key); });
            return runDialogModally(dialog);
        };
        // A sheet is answered as soon as it is up.
        options.openSheet = [this](QDialog& dialog) {
            const auto* box = qobject_cast<QMessageBox*>(&dialog);
            dialogTexts_.push_back(dialog.windowTitle() + QLatin1Char('|') + (box ? box->text() : QString()));
            // Showing a sheet returns at once, so the key can be typed directly in the next line
            // and needs no timer.
            showAsSheet(dialog);
            QTest::keyClick(&dialog, answerKey_);
        };
        delegate(std::move(options)).finishLaunching({files_.writeWav("take.wav", test::rampBuffer(44100, 2, 44100))});
        ASSERT_TRUE(test::runMainLoopUntil([&] { return !documentWindows().empty(); }));
        window_ = documentWindows().front();
        QApplication::setActiveWindow(window_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_, test::mustHappenWithinMs));
        // Keys go to the document's content by default. A test of a text field moves the focus
        // there itself.
        window_->hostingView().setFocus();
    }

    AudioEditorModel& model() { return window_->document().model(); }

    // Both pointers are borrowed: the window and the field belong to the application's objects and
    // are gone after TearDown.
    DocumentWindowController* window_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    // The key that answers each dialog, and what each asked.
    Qt::Key answerKey_ = Qt::Key_Escape;
    QStringList dialogTexts_;
};

TEST_F(DocumentKeysTest, ShiftSWithoutASelectionBeepsAndChangesNothing)
{
    // The count of beeps runs on for the whole process, so a test compares it with the value
    // before and never with a fixed number.
    const auto beeps = platform::beepCount();
    const auto version = model().contentVersion.peek();
    QTest::keyClick(&window_->hostingView(), Qt::Key_S, Qt::ShiftModifier);
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    // An unchanged version shows that the command was refused outright, and not carried out on an
    // empty range.
    EXPECT_EQ(model().contentVersion.peek(), version);
}

TEST_F(DocumentKeysTest, EscapeInTheSlicesNameFieldOnlyLeavesTheField)
{
    nameField_->setFocus();
    // Text in the field lets the test tell leaving the field from clearing it: "hat" must still be
    // there after Escape.
    QTest::keyClicks(nameField_, QStringLiteral("hat"));
    const auto beeps = platform::beepCount();
    QTest::keyClick(nameField_, Qt::Key_Escape);
    EXPECT_FALSE(nameField_->hasFocus());
    EXPECT_EQ(nameField_->text(), QStringLiteral("hat"));
    EXPECT_EQ(platform::beepCount(), beeps);
    // Escape must stop at the field. If it went on to the editor, it could reach commands there,
    // so the slicer and the preview are checked too.
    EXPECT_FALSE(model().slicerEnabled.peek());
    EXPECT_FALSE(model().previewPlaying.peek());
}

TEST_F(DocumentKeysTest, TypedKeysGoToTheOpenGainDialog)
{
    model().openGainDialog();
    ASSERT_TRUE(model().dialog.peek());
    const auto brush = model().spectralBrush.peek();
    // Both keys are sent to the view behind the dialog, not to the dialog itself, so passing them
    // on is up to the application.
    QTest::keyClick(&window_->hostingView(), Qt::Key_3);
    QTest::keyClick(&window_->hostingView(), Qt::Key_X);
    EXPECT_EQ(model().dialog.peek(), AudioEditorModel::Dialog::gain) << "the dialog stays open";
    EXPECT_EQ(model().dialogText.peek(), "3") << "the digit was typed ahead; the x refused";
    EXPECT_EQ(model().spectralBrush.peek(), brush) << "x did not run its command";
}

TEST_F(DocumentKeysTest, HeldZoomRepeatsAndHeldReverseRunsOnce)
{
    const double zoom = model().zoom.peek();
    QTest::keyPress(&window_->hostingView(), Qt::Key_1, Qt::ControlModifier);
    // The last argument marks the press as an automatic repeat, which is what a held key sends.
    // With the first press that makes two steps, each doubling the zoom, hence four times the
    // value at the start.
    QTest::simulateEvent(&window_->hostingView(), true, Qt::Key_1, Qt::ControlModifier, QStringLiteral("1"), true);
    QTest::keyRelease(&window_->hostingView(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(model().zoom.peek(), zoom * 4);

    const auto version = model().contentVersion.peek();
    QTest::keyPress(&window_->hostingView(), Qt::Key_R, Qt::ShiftModifier);
    for (int i = 0; i < 3; ++i)
        QTest::simulateEvent(&window_->hostingView(), true, Qt::Key_R, Qt::ShiftModifier, QStringLiteral("R"), true);
    QTest::keyRelease(&window_->hostingView(), Qt::Key_R, Qt::ShiftModifier);
    // One press and three repeats arrive, yet the version goes up by one: repeats are ignored for
    // a command that changes the content. An even number of reversals would restore the sound,
    // which is why the version is compared and not the samples.
    EXPECT_EQ(model().contentVersion.peek(), version + 1);
}

// One press runs its command once, also when the command runs a modal
// dialog that takes key presses of its own before the press is fully
// delivered; the menu bar carries the same shortcuts meanwhile.
TEST_F(DocumentKeysTest, APressWhoseCommandRunsADialogRunsItOnce)
{
    // A shortcut recorded for Save As: the router and the menu item both have it.
    ShortcutStore::shared().store(Shortcut{"k", Shortcut::ctrl | Shortcut::alt}, EditorCommand::saveAs);
    ShortcutStore::shared().save();
    // Both holders of the shortcut must have it for the test to mean anything: the danger is one
    // press being taken by the router and by the menu item.
    ASSERT_EQ(menuItem(*window_->menuBar(), QStringLiteral("saveAs"))->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+Alt+K")));
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString asked; // in the one dialog's title and text
    };
    const Case cases[] = {
        {"close an edited document, Cancel", Qt::Key_W, Qt::ControlModifier,
         QStringLiteral("|Do you want to save the changes made to the document “take.wav”?")},
        {"recorded Save As, Escape", Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("Save As")},
    };
    // Makes the document edited, without which closing it would ask nothing and simply close the
    // window.
    model().reverse();
    ASSERT_TRUE(window_->document().isDocumentEdited());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogTexts_.clear();
        QTest::keyClick(&window_->hostingView(), c.key, c.modifiers);
        // Each dialog leaves one note, so a command that ran twice would give two, and one that
        // did not run at all would give none.
        ASSERT_EQ(dialogTexts_.size(), 1) << dialogTexts_.join(QStringLiteral(" / ")).toStdString();
        EXPECT_TRUE(dialogTexts_.front().contains(c.asked)) << dialogTexts_.front().toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // Escape cancels the close, so the window must survive the first case. The second case
        // needs it as well.
        EXPECT_TRUE(window_->isVisible());
    }
}

// An item without a shortcut, reached with F10, the arrows and Return.
TEST_F(DocumentKeysTest, F10DownAndReturnOpenTheAboutPanel)
{
    int aboutPanels = 0;
    QTimer watch;
    // The About panel is modal and holds up the key press that opens it. The timer started
    // beforehand closes it from inside its event loop, or the Return below would never come back.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* about = dynamic_cast<AboutDialog*>(QApplication::activeModalWidget())) {
            ++aboutPanels;
            about->reject();
        }
    });
    watch.start(10);
    QTest::keyClick(&window_->hostingView(), Qt::Key_F10);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // A menu dropped down by F10 may have no item highlighted yet. The arrow moves to the first
    // one, which is then checked before Return runs it.
    QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_NE(menu->activeAction(), nullptr);
    EXPECT_EQ(menu->activeAction()->text(), QStringLiteral("About Zorv Audio Editor"));
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(aboutPanels, 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(DocumentKeysTest, CtrlOThenEscapeLeavesNoOpenPanel)
{
    // The open panel is the toolkit's own: whichever shows is answered with Escape.
    OpenPanelWatch watch;
    QTest::keyClick(&window_->hostingView(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(watch.panels, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Escape opened nothing, so the document from SetUp is still the one and only.
    EXPECT_EQ(delegate_->documents().documents().size(), 1u);
}

TEST_F(DocumentKeysTest, SaveSlicesOverEarlierSlicesAsksOnceAndWritesOnce)
{
    // A Trash of the test's own.
    const auto data = files_.path("data");
    const QByteArray dataBefore = qgetenv("XDG_DATA_HOME");
    // The Trash lies in the folder this variable names, so files thrown away by the test end up
    // below its own folder. The variable holds for the whole process, which is why a guard sets it
    // back on every way out.
    qputenv("XDG_DATA_HOME", QFile::encodeName(QString::fromStdString(data.string())));
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataBefore); });
    const auto folder = files_.path("take.slices");
    std::filesystem::create_directory(folder);
    // An earlier slice has to be there already, or there would be nothing to replace and no
    // question to ask.
    const auto earlier = files_.writeWav("take.slices/old.wav", test::rampBuffer(100, 1, 44100));
    model().toggleSlicer();
    // Two slices that meet at frame 22050 cover the whole 44100 frames of take.wav. They are
    // expected as take-01.wav and take-02.wav.
    model().slices.set({FrameRange{0, 22050}, FrameRange{22050, 44100}});
    answerKey_ = Qt::Key_Return; // Replace

    QTest::keyClick(&window_->hostingView(), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_EQ(dialogTexts_.size(), 1) << dialogTexts_.join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(dialogTexts_.front().contains(QStringLiteral("|Replace the slices in “take.slices”?")))
        << dialogTexts_.front().toStdString();
    // The Trash holds the earlier file alone: the new slices were written once.
    std::vector<std::string> trashed;
    // Had the command run twice, the second run would have replaced the slices of the first, and
    // take-01.wav and take-02.wav would lie in the Trash beside old.wav.
    for (const auto& entry : std::filesystem::directory_iterator(data / "Trash/files"))
        trashed.push_back(entry.path().filename().string());
    EXPECT_EQ(trashed, std::vector<std::string>{"old.wav"});
    EXPECT_FALSE(std::filesystem::exists(earlier));
    EXPECT_TRUE(std::filesystem::exists(folder / "take-01.wav"));
    EXPECT_TRUE(std::filesystem::exists(folder / "take-02.wav"));
}

// Commands that open nothing, on their default and on a recorded shortcut,
// with the menu item carrying the same keys.
TEST_F(DocumentKeysTest, APressWhoseCommandOpensNothingRunsItOnce)
{
    ShortcutStore::shared().store(Shortcut{"k", Shortcut::ctrl | Shortcut::alt}, EditorCommand::reverse);
    ShortcutStore::shared().save();
    ASSERT_EQ(menuItem(*window_->menuBar(), QStringLiteral("reverse"))->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+Alt+K")));
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"silence on its default Shift+S", Qt::Key_S, Qt::ShiftModifier},
        {"reverse on its recorded Ctrl+Alt+K", Qt::Key_K, Qt::ControlModifier | Qt::AltModifier},
    };
    // Silencing needs a selection: without one Shift+S just beeps and adds no undo step.
    model().select({0, 100});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every run of either command adds one undo step, so the growth of the stack counts the
        // runs. The size is taken anew because the case before has added its own.
        const auto undoSteps = model().undoStack.peek().size();
        QTest::keyClick(&window_->hostingView(), c.key, c.modifiers);
        EXPECT_EQ(model().undoStack.peek().size(), undoSteps + 1);
    }
    // Covers both cases together: no dialog or sheet was opened by either command.
    EXPECT_TRUE(dialogTexts_.isEmpty());
}

} // namespace
} // namespace zorv
