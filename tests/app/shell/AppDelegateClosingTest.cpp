// Closing a window and quitting with unsaved changes, through the
// application's delegate: Save, Don't Save and Cancel, saves that fail or are
// cancelled, and quitting that asks about every unsaved document before it
// closes any window.

#include "app/document/DocumentTestSupport.h"
#include "support/WriteFailures.h"
#include "app/shell/ShellTestSupport.h"

#include "app/shell/AppDelegate.h"
#include "app/shell/DocumentWindowController.h"
#include "app/shell/DropWindowController.h"
#include "app/shell/QuitSequence.h"
#include "app/saving/SaveAlerts.h"
#include "app/startup/InstanceChannel.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/threads/Dispatch.h"
#include "platform/threads/LongWork.h"
#include "settings/Preferences.h"
#include "support/AlertAnswers.h"
#include "support/FatStick.h"
#include "support/Fixtures.h"
#include "support/HangGuard.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace zorv {
namespace {

namespace fs = std::filesystem;

const QString unsavedQuestion = QStringLiteral("Do you want to save the changes made to the document “%1”?");

// One dialog as the person saw it: an alert's text or a panel's title, and
// how many document windows were open behind it.
struct Asked {
    QString text;
    int openWindows = 0;
};

class AppDelegateClosingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::UserDefaults::standard().remove(DocumentWindowController::frameName);
        platform::UserDefaults::standard().remove(Preferences::emptyWindowAtLaunchKey);
        AppDelegate::Options options;
        options.startAudioDevices = false;
        options.alert = [](const QString& text, const QString&) { ADD_FAILURE() << text.toStdString(); };
        options.terminate = [this] { ++terminations_; };
        // Alerts and sheets are answered by the button named next; file
        // panels are cancelled.
        options.runDialog = [this](QDialog& dialog) { return answer(dialog, false); };
        options.openSheet = [this](QDialog& dialog) { answer(dialog, true); };
        // Later starts come through a channel wired as the editor wires it.
        fs::create_directories(runtime());
        channel_ = std::make_unique<InstanceChannel>(runtime(), "closing");
        ASSERT_EQ(channel_->start({}), InstanceChannel::Outcome::serving);
        options.stopTakingRequests = [this] { channel_->stopServing(); };
        options.resumeTakingRequests = [this] { (void)channel_->resumeServing(); };
        options_ = std::move(options);
        delegate_ = std::make_unique<AppDelegate>(options_);
        channel_->onRequest = [this](const std::vector<fs::path>& files) { delegate_->openLaterStart(files); };
    }
    void TearDown() override
    {
        channel_.reset();
        delegate_.reset();
        test::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    int answer(QDialog& dialog, bool sheet)
    {
        if (runner_)
            return runner_(dialog, sheet);
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        asked_.push_back({box ? box->text() : dialog.windowTitle(), openWindows()});
        if (!box)
            return int(QDialog::Rejected);
        if (whileAsked_)
            std::exchange(whileAsked_, {})();
        if (answers_.empty()) {
            ADD_FAILURE() << "unexpected alert: " << box->text().toStdString();
            if (sheet)
                box->reject();
            return 0;
        }
        // Taken first: a sheet's answer may bring the next question at once.
        const QString button = answers_.front();
        answers_.pop_front();
        test::answerAlert(*box, button);
        return 0;
    }
    // Shows a dialog as the editor does: a sheet, or a run of its own.
    static int show(QDialog& dialog, bool sheet)
    {
        if (!sheet)
            return runDialogModally(dialog);
        showAsSheet(dialog);
        return 0;
    }

    // Opens the files one after the other, so that the documents are in
    // this order, and waits for their windows.
    void open(const std::vector<fs::path>& files)
    {
        const std::size_t before = windows().size();
        for (std::size_t i = 0; i < files.size(); ++i) {
            delegate_->openFiles({files[i]});
            ASSERT_TRUE(test::runMainLoopUntil(
                [&] { return delegate_->pendingOpens() == 0 && windows().size() == before + i + 1; }));
        }
    }
    // Closes every document window, each answering Don't Save if asked.
    void closeAll()
    {
        for (DocumentWindowController* window : windows()) {
            answers_ = {QStringLiteral("Don't Save")};
            window->close();
        }
        answers_.clear();
        settle();
        ASSERT_TRUE(windows().empty());
    }
    fs::path wav(const std::string& name) { return files_.writeWav(name, test::rampBuffer(4410, 1, 44100)); }
    fs::path runtime() const { return files_.path("runtime"); }

    // A later start handing `file` over, as another process would, while the
    // main loop runs: true when the editor took it. One that finds no editor
    // listening fails at once instead of waiting for the lock.
    bool laterStart(const fs::path& file)
    {
        if (!fs::exists(channel_->socketPath()))
            return false;
        std::atomic<bool> done = false;
        InstanceChannel::Outcome outcome = InstanceChannel::Outcome::unanswered;
        std::thread start([&] {
            InstanceChannel later(runtime(), "closing");
            outcome = later.start({file}, std::chrono::milliseconds(test::mustHappenWithinMs));
            done = true;
        });
        test::runMainLoopUntil([&] { return done.load(); }, 2 * test::mustHappenWithinMs);
        start.join();
        return outcome == InstanceChannel::Outcome::handedOff;
    }
    // Waits for a window of `file`.
    bool opened(const fs::path& file)
    {
        return test::runMainLoopUntil([&] {
            const auto all = windows();
            return delegate_->pendingOpens() == 0 && std::any_of(all.begin(), all.end(), [&](auto* window) {
                       return window->document().fileURL() == file;
                   });
        });
    }

    std::vector<DocumentWindowController*> windows() const { return test::documentWindows(*delegate_); }
    int openWindows() const
    {
        int open = 0;
        for (DocumentWindowController* window : windows())
            open += window->isVisible() ? 1 : 0;
        return open;
    }
    // Lets closed windows hand their documents back.
    void settle() { QCoreApplication::sendPostedEvents(); }

    static void edit(DocumentWindowController& window)
    {
        window.document().model().reverse();
        ASSERT_TRUE(window.document().isDocumentEdited());
    }
    static AudioEditorBuffer onDisk(const fs::path& file) { return AudioDocument::readContents(file).buffer; }
    // Opens the files, each in its window, and changes each.
    void openEdited(const std::vector<fs::path>& files)
    {
        const std::size_t before = windows().size();
        ASSERT_NO_FATAL_FAILURE(open(files));
        for (std::size_t i = before; i < windows().size(); ++i)
            ASSERT_NO_FATAL_FAILURE(edit(*windows()[i]));
    }

    // A person's step: taken from the event loop once `ready` holds,
    // whatever loop runs then (a dialog's own, where one runs).
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    // The visible alert or question saying `text`, if any.
    static QMessageBox* shownBox(const QString& text)
    {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible() && box->text() == text)
                return box;
        return nullptr;
    }
    static QString questionAbout(const fs::path& file) { return unsavedQuestion.arg(QFile::decodeName(file.filename().c_str())); }
    // Clicks `button` in the dialog saying `text` once it is up.
    static Step answering(const QString& text, const QString& button)
    {
        return {[text] { return shownBox(text) != nullptr; }, [text, button] {
                    if (QMessageBox* box = shownBox(text))
                        test::answerAlert(*box, button);
                }};
    }
    static Step doing(std::function<void()> act) { return {[] { return true; }, std::move(act)}; }
    // Takes the steps in turn, each once it is ready, with every dialog
    // shown as the editor shows it and recorded; true when all were taken.
    // Steps that are not ready within a while are given up: the dialogs
    // still up are then cancelled, so that no loop is left waiting inside
    // another, and so are those left up once every step was taken.
    bool takeSteps(std::vector<Step> steps)
    {
        runner_ = [this](QDialog& dialog, bool sheet) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            asked_.push_back({box ? box->text() : dialog.windowTitle(), openWindows()});
            return show(dialog, sheet);
        };
        std::size_t next = 0;
        const QDeadlineTimer giveUp(test::mustHappenWithinMs / 3);
        QTimer stepper;
        QObject::connect(&stepper, &QTimer::timeout, [&] {
            if (next == steps.size() || giveUp.hasExpired()) {
                cancelDialogsUp();
                return;
            }
            if (!steps[next].ready())
                return;
            // Posted: a dialog's loop may run inside the act, and this
            // timer does not fire again until the act returns.
            QTimer::singleShot(0, [act = steps[next].act] { act(); });
            ++next;
        });
        stepper.start(1);
        test::runMainLoopUntil([&] { return next == steps.size() || giveUp.hasExpired(); });
        test::settleEvents();
        stepper.stop();
        cancelDialogsUp();
        test::settleEvents();
        runner_ = nullptr;
        return next == steps.size();
    }
    static void cancelDialogsUp()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
                QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
    }

    // A case of a table starts afresh: nothing asked, no end, the next
    // questions answered with `answers` in turn.
    void startCase(std::deque<QString> answers = {})
    {
        asked_.clear();
        answers_ = std::move(answers);
        terminations_ = 0;
    }

    // The next case starts afresh: no window, an editor of its own, and the
    // channel serving again where a quit stopped it.
    void startAfresh(bool quitStoppedTheChannel)
    {
        ASSERT_NO_FATAL_FAILURE(closeAll());
        if (quitStoppedTheChannel) {
            ASSERT_TRUE(channel_->resumeServing());
        }
        delegate_.reset();
        delegate_ = std::make_unique<AppDelegate>(options_);
    }

    AppDelegate::Options options_;
    std::unique_ptr<InstanceChannel> channel_;
    std::unique_ptr<AppDelegate> delegate_;
    std::deque<QString> answers_;
    // Runs while the next alert waits for its answer.
    std::function<void()> whileAsked_;
    // Where set, runs every dialog in place of the answers above (a sheet
    // with `sheet`: it returns at once, the answer coming as it ends).
    std::function<int(QDialog&, bool sheet)> runner_;
    std::vector<Asked> asked_;
    int terminations_ = 0;
    test::TestFolder files_;
};

std::vector<std::string> texts(const std::vector<Asked>& asked)
{
    std::vector<std::string> all;
    for (const Asked& one : asked)
        all.push_back(one.text.toStdString());
    return all;
}

TEST_F(AppDelegateClosingTest, ClosingAnEditedWindowFollowsTheAnswer)
{
    struct Case {
        const char* name;
        std::vector<QString> answers;
        bool eqPending;
        std::vector<QString> asked; // after the unsaved-changes question
        bool closes;
        bool saved;
    };
    const std::vector<Case> cases = {
        {"Save", {"Save"}, false, {}, true, true},
        {"Don't Save", {"Don't Save"}, false, {}, true, false},
        {"Cancel", {"Cancel"}, false, {}, false, false},
        {"Save, then Cancel the EQ question", {"Save", "Cancel"}, true,
         {"The EQ is not applied"}, false, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = wav("take" + std::to_string(++index) + ".wav");
        ASSERT_NO_FATAL_FAILURE(open({file}));
        DocumentWindowController& window = *windows().front();
        const AudioEditorBuffer original = onDisk(file);
        ASSERT_NO_FATAL_FAILURE(edit(window));
        if (c.eqPending) {
            window.document().model().toggleEq();
            EqSettings louder;
            louder.gainDb = 3;
            window.document().eq().set(louder);
        }
        const AudioEditorBuffer edited = window.document().model().buffer.peek();
        asked_.clear();
        answers_.assign(c.answers.begin(), c.answers.end());

        window.close();
        settle();
        std::vector<std::string> expected{
            unsavedQuestion.arg(QFile::decodeName(file.filename().c_str())).toStdString()};
        for (const QString& text : c.asked)
            expected.push_back(text.toStdString());
        EXPECT_EQ(texts(asked_), expected);
        EXPECT_TRUE(answers_.empty());
        EXPECT_EQ(windows().empty(), c.closes);
        EXPECT_EQ(onDisk(file), c.saved ? edited : original);
        ASSERT_NO_FATAL_FAILURE(closeAll());
    }
}

TEST_F(AppDelegateClosingTest, ASaveThatFailsOrIsCancelledKeepsTheWindow)
{
    struct Case {
        const char* name;
        fs::path file;
        bool readOnlyFolder;
        std::vector<QString> answers;
        QString asked; // after the unsaved-changes question: the panel's title, or the alert's text
    };
    fs::create_directory(files_.path("locked"));
    const fs::path mp3 = files_.path("tune.mp3");
    fs::copy_file(test::fixturePath("lame-128k-stereo.mp3"), mp3);
    const fs::path locked = files_.writeWav("locked/take.wav", test::rampBuffer(4410, 1, 44100));
    // What stops the save: its folder, where no new file may be made to
    // take the file's place (never the temporary file written first).
    const QString refused = QStringLiteral("The folder “locked” does not let you create files in it.");
    const Case cases[] = {
        {"an MP3 asks for a new file, the Save As panel is cancelled", mp3, false, {"Save"}, QStringLiteral("Save As")},
        {"the folder cannot be written", locked, true, {"Save", "OK"}, refused},
    };
    bool skipped = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(open({c.file}));
        DocumentWindowController* const window = windows().front();
        ASSERT_NO_FATAL_FAILURE(edit(*window));
        asked_.clear();
        answers_.assign(c.answers.begin(), c.answers.end());
        std::optional<test::ReadOnlyFolder> readOnly;
        if (c.readOnlyFolder) {
            readOnly.emplace(c.file.parent_path());
            if (!readOnly->ok()) {
                skipped = true; // the other cases still run
                window->document().model().undo();
                window->close();
                settle();
                continue;
            }
        }
        window->close();
        settle();
        readOnly.reset();
        const std::string question = unsavedQuestion.arg(QFile::decodeName(c.file.filename().c_str())).toStdString();
        EXPECT_EQ(texts(asked_), (std::vector<std::string>{question, c.asked.toStdString()}));
        EXPECT_TRUE(answers_.empty());
        // The window must still be there before it is looked at again.
        ASSERT_EQ(windows(), std::vector<DocumentWindowController*>{window});
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->document().isDocumentEdited());
        answers_ = {QStringLiteral("Don't Save")};
        window->close();
        settle();
        ASSERT_TRUE(windows().empty());
    }
    if (skipped)
        GTEST_SKIP() << "the folder could not be made read-only here: the failing write was not tried";
}

// Ten documents, one edited: Cancel keeps all ten, the clean ones opened
// before it too.
TEST_F(AppDelegateClosingTest, QuitAsksBeforeItClosesAnythingAndCancelKeepsEveryWindow)
{
    std::vector<fs::path> files;
    for (int i = 0; i < 10; ++i)
        files.push_back(wav("take" + std::to_string(i) + ".wav"));
    ASSERT_NO_FATAL_FAILURE(open(files));
    ASSERT_NO_FATAL_FAILURE(edit(*windows()[7]));
    answers_ = {QStringLiteral("Cancel")};

    delegate_->quit();
    settle();
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].text, unsavedQuestion.arg(QStringLiteral("take7.wav")));
    EXPECT_EQ(asked_[0].openWindows, 10);
    EXPECT_EQ(windows().size(), 10u);
    EXPECT_EQ(openWindows(), 10);
    EXPECT_EQ(terminations_, 0);
}

// A quit that stops forgets the answers it was given: the next one asks again.
TEST_F(AppDelegateClosingTest, QuitAsksAboutEachUnsavedDocumentInTurnAndStopsAtTheFirstKept)
{
    struct Case {
        const char* name;
        std::vector<QString> answers;
        std::size_t questions;
        bool quits;
        bool savedA, savedB;
    };
    const std::vector<Case> cases = {
        {"Don't Save, then Save", {"Don't Save", "Save"}, 2, true, false, true},
        {"Save, then Don't Save", {"Save", "Don't Save"}, 2, true, true, false},
        {"Cancel on the first", {"Cancel"}, 1, false, false, false},
        {"Cancel on the second", {"Save", "Cancel"}, 2, false, true, false},
        {"Don't Save, then Cancel on the second", {"Don't Save", "Cancel"}, 2, false, false, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string prefix = std::to_string(++index);
        const fs::path a = wav(prefix + "a.wav");
        const fs::path b = wav(prefix + "b.wav");
        ASSERT_NO_FATAL_FAILURE(open({wav(prefix + "clean.wav"), a, b}));
        ASSERT_NO_FATAL_FAILURE(edit(*windows()[1]));
        ASSERT_NO_FATAL_FAILURE(edit(*windows()[2]));
        const AudioEditorBuffer original = onDisk(a);
        const AudioEditorBuffer edited = windows()[1]->document().model().buffer.peek();
        startCase({c.answers.begin(), c.answers.end()});

        delegate_->quit();
        settle();
        ASSERT_EQ(asked_.size(), c.questions);
        for (std::size_t i = 0; i < c.questions; ++i) {
            EXPECT_EQ(asked_[i].text, unsavedQuestion.arg(QFile::decodeName((i == 0 ? a : b).filename().c_str())));
            EXPECT_EQ(asked_[i].openWindows, 3) << "a window closed before every question was answered";
        }
        EXPECT_EQ(terminations_, c.quits ? 1 : 0);
        EXPECT_EQ(windows().size(), c.quits ? 0u : 3u);
        EXPECT_EQ(onDisk(a), c.savedA ? edited : original);
        EXPECT_EQ(onDisk(b) == original, !c.savedB);

        if (!c.quits) {
            // Quit again: the cancelled quit's answers are forgotten, so every
            // document still edited is asked about again.
            std::vector<std::string> again;
            for (const auto& [file, saved] : {std::pair{a, c.savedA}, std::pair{b, c.savedB}})
                if (!saved)
                    again.push_back(unsavedQuestion.arg(QFile::decodeName(file.filename().c_str())).toStdString());
            asked_.clear();
            answers_.assign(again.size(), QStringLiteral("Don't Save"));
            delegate_->quit();
            settle();
            EXPECT_EQ(texts(asked_), again);
            EXPECT_EQ(terminations_, 1);
        }
        ASSERT_NO_FATAL_FAILURE(closeAll()); // the next case starts with no window
    }
}

TEST_F(AppDelegateClosingTest, QuitStopsWhenASaveDoesNotHappen)
{
    const fs::path mp3 = files_.path("tune.mp3");
    fs::copy_file(test::fixturePath("lame-128k-stereo.mp3"), mp3);
    const fs::path later = wav("later.wav");
    ASSERT_NO_FATAL_FAILURE(open({mp3, later}));
    ASSERT_NO_FATAL_FAILURE(edit(*windows()[0]));
    ASSERT_NO_FATAL_FAILURE(edit(*windows()[1]));
    answers_ = {QStringLiteral("Save")};

    delegate_->quit();
    settle();
    // The MP3 needs a new file; its Save As panel is cancelled: quitting
    // stops there, and the other document is never asked about.
    EXPECT_EQ(texts(asked_),
              (std::vector<std::string>{unsavedQuestion.arg(QStringLiteral("tune.mp3")).toStdString(), "Save As"}));
    EXPECT_EQ(windows().size(), 2u);
    EXPECT_EQ(openWindows(), 2);
    EXPECT_EQ(terminations_, 0);
}

// A quit asked while a window's close is asked about (a Ctrl+Q kept through
// long work after the close comes then) takes that close's answer: Cancel
// keeps the editor too; once the window closed, the quit runs, asking about
// the other documents.
TEST_F(AppDelegateClosingTest, AQuitAskedWhileACloseIsAskedAboutWaitsForItsAnswer)
{
    struct Case {
        const char* name;
        std::vector<QString> answers;
        bool otherAsked;
        bool quits;
        std::size_t windowsLeft;
    };
    const Case cases[] = {
        {"Don't Save, then Don't Save on the other", {"Don't Save", "Don't Save"}, true, true, 0},
        {"Don't Save, then Cancel on the other", {"Don't Save", "Cancel"}, true, false, 1},
        {"Cancel", {"Cancel"}, false, false, 2},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string prefix = std::to_string(++index);
        const fs::path closed = wav(prefix + "closed.wav");
        const fs::path other = wav(prefix + "other.wav");
        ASSERT_NO_FATAL_FAILURE(openEdited({closed, other}));
        std::vector<std::string> expected = {unsavedQuestion.arg(QFile::decodeName(closed.filename().c_str())).toStdString()};
        if (c.otherAsked)
            expected.push_back(unsavedQuestion.arg(QFile::decodeName(other.filename().c_str())).toStdString());
        startCase({c.answers.begin(), c.answers.end()});
        whileAsked_ = [&] { delegate_->quit(); };

        windows()[0]->close();
        test::settleEvents();
        EXPECT_EQ(texts(asked_), expected);
        EXPECT_TRUE(answers_.empty());
        EXPECT_EQ(terminations_, c.quits ? 1 : 0);
        EXPECT_EQ(windows().size(), c.windowsLeft);

        ASSERT_NO_FATAL_FAILURE(startAfresh(c.quits));
    }
}

// Quit asks about a; while its question is up, b's close is asked for (Ctrl+W
// in b) and b's own question comes. Both are answered in turn, a's or b's
// first, each as a person would, while the dialogs run as they do in the
// editor. Whatever the answers and their order, each document is asked about
// once, no window goes under a question of its own, and the answers are
// followed: b's close by its own, the quit by both (a Cancel in either keeps
// the editor, every window the close did not take included).
TEST_F(AppDelegateClosingTest, ACloseAskedDuringTheQuitsQuestionIsPartOfTheQuitInEveryOrderOfAnswers)
{
    const QString save = QStringLiteral("Save");
    const QString discard = QStringLiteral("Don't Save");
    const QString cancel = QStringLiteral("Cancel");
    struct Case {
        bool aFirst;
        QString a, b;
    };
    std::vector<Case> cases;
    for (const bool aFirst : {true, false})
        for (const QString& a : {save, discard, cancel})
            for (const QString& b : {save, discard, cancel})
                cases.push_back({aFirst, a, b});
    const test::HangGuard guard("a quit and a close asked meanwhile");
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE((c.aFirst ? "a answered first: " : "b answered first: ") + c.a.toStdString() + " on a, "
                     + c.b.toStdString() + " on b");
        const std::string prefix = std::to_string(++index);
        const fs::path a = wav(prefix + "a.wav");
        const fs::path b = wav(prefix + "b.wav");
        ASSERT_NO_FATAL_FAILURE(open({a, b}));
        DocumentWindowController* const windowA = windows()[0];
        DocumentWindowController* const windowB = windows()[1];
        const AudioEditorBuffer original = onDisk(a);
        ASSERT_NO_FATAL_FAILURE(edit(*windowA));
        ASSERT_NO_FATAL_FAILURE(edit(*windowB));
        const AudioEditorBuffer editedA = windowA->document().model().buffer.peek();
        const AudioEditorBuffer editedB = windowB->document().model().buffer.peek();
        startCase();
        // Each question is acted on from its own loop once it is up: a's
        // brings b's close, b's the two answers, one turn of the loop apart.
        std::vector<QPointer<QMessageBox>> questions;
        const auto answer = [](const QPointer<QMessageBox>& box, const QString& button) {
            if (box)
                test::answerAlert(*box, button);
        };
        runner_ = [&](QDialog& dialog, bool sheet) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            asked_.push_back({box ? box->text() : dialog.windowTitle(), openWindows()});
            questions.emplace_back(box);
            const std::size_t number = questions.size();
            QTimer::singleShot(0, &dialog, [&, number] {
                if (number == 1) {
                    windowB->close();
                    return;
                }
                if (number > 2) {
                    answer(questions.back(), cancel); // asked twice: counted below
                    return;
                }
                const QPointer<QMessageBox> first = c.aFirst ? questions[0] : questions[1];
                const QPointer<QMessageBox> second = c.aFirst ? questions[1] : questions[0];
                answer(first, c.aFirst ? c.a : c.b);
                QTimer::singleShot(0, second.data(), [&, second] { answer(second, c.aFirst ? c.b : c.a); });
            });
            return show(dialog, sheet);
        };

        delegate_->quit();
        test::settleEvents();
        runner_ = nullptr;
        const bool quits = c.a != cancel && c.b != cancel;
        EXPECT_EQ(texts(asked_), (std::vector<std::string>{unsavedQuestion.arg(QFile::decodeName(a.filename().c_str())).toStdString(),
                                                           unsavedQuestion.arg(QFile::decodeName(b.filename().c_str())).toStdString()}));
        EXPECT_EQ(terminations_, quits ? 1 : 0);
        EXPECT_EQ(onDisk(a), c.a == save ? editedA : original);
        EXPECT_EQ(onDisk(b), c.b == save ? editedB : original);
        if (quits) {
            EXPECT_TRUE(windows().empty());
        } else {
            const std::vector<DocumentWindowController*> kept =
                c.b == cancel ? std::vector{windowA, windowB} : std::vector{windowA};
            ASSERT_EQ(windows(), kept);
            EXPECT_EQ(openWindows(), int(kept.size()));
            EXPECT_EQ(windowA->document().isDocumentEdited(), c.a != save);
        }

        ASSERT_NO_FATAL_FAILURE(startAfresh(quits));
    }
}

// A second Quit (from the other window's menu, or its Ctrl+Q kept through
// the save) while the quit asks about a document, or saves it as told, is
// that same quit: each document is asked about once.
TEST_F(AppDelegateClosingTest, ASecondQuitWhileTheQuitAsksOrSavesAsksNothingMore)
{
    struct Case {
        const char* name;
        bool duringTheSave;
        QString answer; // on the first question
    };
    const Case cases[] = {
        {"during the question", false, QStringLiteral("Don't Save")},
        {"during the save chosen there", true, QStringLiteral("Save")},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string prefix = std::to_string(++index);
        const fs::path a = wav(prefix + "a.wav");
        const fs::path b = wav(prefix + "b.wav");
        ASSERT_NO_FATAL_FAILURE(openEdited({a, b}));
        startCase({c.answer, QStringLiteral("Don't Save")});
        std::atomic<bool> quitDuringTheSave = false;
        if (c.duringTheSave) {
            // Told during the save's work, the quit runs once its result is
            // in, while the next question is up.
            whileAsked_ = [&] {
                platform::setLongWorkTestHook([&] {
                    quitDuringTheSave = true;
                    platform::onMain([&] { delegate_->quit(); });
                });
                whileAsked_ = [] { QCoreApplication::sendPostedEvents(); };
            };
        } else {
            whileAsked_ = [&] { delegate_->quit(); };
        }

        delegate_->quit();
        platform::setLongWorkTestHook(nullptr);
        settle();
        EXPECT_EQ(quitDuringTheSave, c.duringTheSave);
        EXPECT_EQ(texts(asked_),
                  (std::vector<std::string>{unsavedQuestion.arg(QFile::decodeName(a.filename().c_str())).toStdString(),
                                            unsavedQuestion.arg(QFile::decodeName(b.filename().c_str())).toStdString()}));
        EXPECT_TRUE(answers_.empty());
        EXPECT_EQ(terminations_, 1);
        EXPECT_TRUE(windows().empty());

        ASSERT_NO_FATAL_FAILURE(startAfresh(true));
    }
}

// A Quit told while an alert is up over a window with unsaved changes (a
// failed save's, say, the Quit chosen in another window) asks about that
// window once the alert is answered, never over it: one dialog over a
// window at a time.
TEST_F(AppDelegateClosingTest, AQuitsQuestionWaitsForTheAlertUpOverItsWindow)
{
    const fs::path a = wav("a.wav");
    const fs::path b = wav("b.wav");
    ASSERT_NO_FATAL_FAILURE(openEdited({a, b}));
    DocumentWindowController* const windowA = windows()[0];
    const test::HangGuard guard("a quit told under an alert");
    // How many dialogs were up over the window of each dialog once it was.
    std::vector<int> dialogsOver;
    runner_ = [&](QDialog& dialog, bool sheet) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        asked_.push_back({box ? box->text() : dialog.windowTitle(), openWindows()});
        const bool alert = asked_.size() == 1;
        QTimer::singleShot(0, &dialog, [&, box = QPointer(box), alert] {
            int shown = 0;
            for (const QDialog* over : dialog.parentWidget()->findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
                shown += over->isVisible() ? 1 : 0;
            dialogsOver.push_back(shown);
            if (alert)
                delegate_->quit();
            if (box)
                test::answerAlert(*box, alert ? QStringLiteral("OK") : QStringLiteral("Don't Save"));
        });
        return show(dialog, sheet);
    };

    SaveAlerts::presentWriteError(windowA, "The disk is full.", [&](QDialog& dialog) { return runner_(dialog, false); });
    ASSERT_TRUE(test::runMainLoopUntil([&] { return terminations_ == 1; })) << "the quit did not go on";
    settle();
    runner_ = nullptr;
    EXPECT_EQ(texts(asked_),
              (std::vector<std::string>{"The disk is full.",
                                        unsavedQuestion.arg(QFile::decodeName(a.filename().c_str())).toStdString(),
                                        unsavedQuestion.arg(QFile::decodeName(b.filename().c_str())).toStdString()}));
    EXPECT_EQ(dialogsOver, (std::vector<int>{1, 1, 1}));
    EXPECT_TRUE(windows().empty());
}

// Quit asks about a, b and c in turn; a is told Don't Save, and while b's
// question is up a's window is closed (Ctrl+W, or its close button): a is
// settled, so its window goes at once, asking nothing more, and the quit
// goes on to b and c.
TEST_F(AppDelegateClosingTest, ADocumentSettledInTheQuitIsNotAskedAgainWhenItsWindowCloses)
{
    const fs::path a = wav("a.wav");
    const fs::path b = wav("b.wav");
    const fs::path c = wav("c.wav");
    ASSERT_NO_FATAL_FAILURE(openEdited({a, b, c}));
    DocumentWindowController* const windowA = windows()[0];
    const QString discard = QStringLiteral("Don't Save");
    const test::HangGuard guard("a settled document's window closed during the quit");
    startCase();

    EXPECT_TRUE(takeSteps({
        doing([&] { delegate_->quit(); }),
        answering(questionAbout(a), discard),
        {[&] { return shownBox(questionAbout(b)) != nullptr; }, [&] { windowA->close(); }},
        answering(questionAbout(b), discard),
        answering(questionAbout(c), discard),
    }));
    EXPECT_EQ(texts(asked_), (std::vector<std::string>{questionAbout(a).toStdString(), questionAbout(b).toStdString(),
                                                       questionAbout(c).toStdString()}));
    EXPECT_EQ(terminations_, 1);
    EXPECT_TRUE(windows().empty());
}

// An alert is up over a (a failed save's); Quit waits for it; b's close is
// asked for meanwhile and its question comes; the alert is answered, then
// b's question. Each document is asked about once and each answer is
// final: Don't Save closes b and the quit asks about a; Cancel keeps b and
// cancels the quit, which asks nothing more once the alert has gone.
TEST_F(AppDelegateClosingTest, ACloseAskedWhileTheQuitWaitsForAnAlertIsAskedOnceAndItsAnswerIsFinal)
{
    struct Case {
        const char* name;
        QString answerOnB;
        bool quits;
    };
    const Case cases[] = {
        {"Don't Save on b", QStringLiteral("Don't Save"), true},
        {"Cancel on b", QStringLiteral("Cancel"), false},
    };
    const QString alert = QStringLiteral("The disk is full.");
    const test::HangGuard guard("a close asked while the quit waits for an alert");
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string prefix = std::to_string(++index);
        const fs::path a = wav(prefix + "a.wav");
        const fs::path b = wav(prefix + "b.wav");
        ASSERT_NO_FATAL_FAILURE(openEdited({a, b}));
        DocumentWindowController* const windowA = windows()[0];
        DocumentWindowController* const windowB = windows()[1];
        startCase();
        std::vector<Step> steps = {
            doing([&] { SaveAlerts::presentWriteError(windowA, "The disk is full.", [&](QDialog& dialog) {
                return runner_(dialog, false);
            }); }),
            {[&] { return shownBox(alert) != nullptr; }, [&] { delegate_->quit(); }},
            doing([&] { windowB->close(); }),
            answering(alert, QStringLiteral("OK")),
            answering(questionAbout(b), c.answerOnB),
        };
        std::vector<std::string> expected = {alert.toStdString(), questionAbout(b).toStdString()};
        if (c.quits) {
            steps.push_back(answering(questionAbout(a), QStringLiteral("Don't Save")));
            expected.push_back(questionAbout(a).toStdString());
        }

        EXPECT_TRUE(takeSteps(std::move(steps)));
        EXPECT_EQ(texts(asked_), expected);
        EXPECT_EQ(terminations_, c.quits ? 1 : 0);
        if (c.quits) {
            EXPECT_TRUE(windows().empty());
        } else {
            EXPECT_EQ(windows(), (std::vector{windowA, windowB}));
            EXPECT_EQ(openWindows(), 2);
        }

        ASSERT_NO_FATAL_FAILURE(startAfresh(c.quits));
    }
}

// Quit asks about a; b's close is asked for meanwhile; Cancel on a cancels
// the quit while b's question is still up; Quit again waits for b's answer:
// Don't Save closes b, and then the quit asks about a and ends.
TEST_F(AppDelegateClosingTest, AQuitAfterACancelRunsOnceTheQuestionStillUpIsAnswered)
{
    const fs::path a = wav("a.wav");
    const fs::path b = wav("b.wav");
    ASSERT_NO_FATAL_FAILURE(openEdited({a, b}));
    DocumentWindowController* const windowB = windows()[1];
    const QString discard = QStringLiteral("Don't Save");
    const test::HangGuard guard("a quit after a cancelled one");
    startCase();

    EXPECT_TRUE(takeSteps({
        doing([&] { delegate_->quit(); }),
        {[&] { return shownBox(questionAbout(a)) != nullptr; }, [&] { windowB->close(); }},
        {[&] { return shownBox(questionAbout(b)) != nullptr; }, [&] {
             test::answerAlert(*shownBox(questionAbout(a)), QStringLiteral("Cancel"));
         }},
        {[&] { return shownBox(questionAbout(a)) == nullptr; }, [&] { delegate_->quit(); }},
        answering(questionAbout(b), discard),
        answering(questionAbout(a), discard),
    }));
    EXPECT_EQ(texts(asked_), (std::vector<std::string>{questionAbout(a).toStdString(), questionAbout(b).toStdString(),
                                                       questionAbout(a).toStdString()}));
    EXPECT_EQ(terminations_, 1);
    EXPECT_TRUE(windows().empty());
}

// A dialog made over a window but not shown (a panel kept for later) holds
// no question: Quit asks about that window's document at once.
TEST_F(AppDelegateClosingTest, AHiddenDialogOverAWindowDoesNotHoldTheQuit)
{
    const fs::path a = wav("a.wav");
    ASSERT_NO_FATAL_FAILURE(openEdited({a}));
    auto* hidden = new QDialog(windows()[0]);
    hidden->hide();
    startCase({QStringLiteral("Don't Save")});

    delegate_->quit();
    settle();
    EXPECT_EQ(texts(asked_), std::vector<std::string>{questionAbout(a).toStdString()});
    EXPECT_EQ(terminations_, 1);
}

// Quit asks about a; b's close brings b's question, the newest; with a's
// question in front again (clicked), a second Quit brings the newest
// question forward, with the keyboard.
TEST_F(AppDelegateClosingTest, ASecondQuitBringsTheNewestQuestionForward)
{
    const fs::path a = wav("a.wav");
    const fs::path b = wav("b.wav");
    ASSERT_NO_FATAL_FAILURE(openEdited({a, b}));
    DocumentWindowController* const windowB = windows()[1];
    const test::HangGuard guard("a second quit over two questions");
    startCase();
    QWidget* activeAfterSecondQuit = nullptr;

    EXPECT_TRUE(takeSteps({
        doing([&] { delegate_->quit(); }),
        {[&] { return shownBox(questionAbout(a)) != nullptr; }, [&] { windowB->close(); }},
        {[&] { return shownBox(questionAbout(b)) != nullptr && QApplication::activeWindow() == shownBox(questionAbout(b)); },
         [&] { shownBox(questionAbout(a))->activateWindow(); }},
        {[&] { return QApplication::activeWindow() == shownBox(questionAbout(a)); }, [&] { delegate_->quit(); }},
        {[&] { return QApplication::activeWindow() != shownBox(questionAbout(a)); },
         [&] { activeAfterSecondQuit = QApplication::activeWindow(); }},
        answering(questionAbout(b), QStringLiteral("Cancel")),
        answering(questionAbout(a), QStringLiteral("Cancel")),
    }));
    EXPECT_NE(activeAfterSecondQuit, nullptr);
    EXPECT_EQ(texts(asked_), (std::vector<std::string>{questionAbout(a).toStdString(), questionAbout(b).toStdString()}));
}

// A quit that is cancelled leaves an editor that takes later starts at once
// (a request taken while a question waited included: its document is asked
// about too), and that ends as always once nothing is on screen.
TEST_F(AppDelegateClosingTest, ACancelledQuitStillTakesLaterStartsAndEndsWithNothingOnScreen)
{
    struct Case {
        const char* name;
        bool laterStartWhileAsked;
        std::vector<QString> answers;
    };
    const Case cases[] = {
        {"Cancel", false, {"Cancel"}},
        {"Don't Save, then Cancel on a document a later start opened meanwhile", true, {"Don't Save", "Cancel"}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string prefix = std::to_string(++index);
        const fs::path a = wav(prefix + "a.wav");
        const fs::path b = wav(prefix + "b.wav");
        ASSERT_NO_FATAL_FAILURE(open({a}));
        ASSERT_NO_FATAL_FAILURE(edit(*windows()[0]));
        std::vector<std::string> expected = {unsavedQuestion.arg(QFile::decodeName(a.filename().c_str())).toStdString()};
        if (c.laterStartWhileAsked) {
            whileAsked_ = [&] {
                ASSERT_TRUE(laterStart(b));
                ASSERT_TRUE(opened(b));
                ASSERT_NO_FATAL_FAILURE(edit(*windows().back()));
            };
            expected.push_back(unsavedQuestion.arg(QFile::decodeName(b.filename().c_str())).toStdString());
        }
        startCase({c.answers.begin(), c.answers.end()});

        delegate_->quit();
        settle();
        EXPECT_EQ(texts(asked_), expected);
        EXPECT_EQ(terminations_, 0);
        EXPECT_EQ(openWindows(), c.laterStartWhileAsked ? 2 : 1);
        const fs::path later = wav(prefix + "later.wav");
        ASSERT_TRUE(laterStart(later)) << "the editor no longer takes later starts";
        EXPECT_TRUE(opened(later));

        // The last window closed: the drop window, and closing it ends the editor.
        ASSERT_NO_FATAL_FAILURE(closeAll());
        ASSERT_NE(DropWindowController::current(), nullptr);
        DropWindowController::current()->close();
        EXPECT_TRUE(test::runMainLoopUntil([&] { return terminations_ == 1; }));
        // Ending stopped the channel; the next case has it serve again.
        EXPECT_FALSE(fs::exists(channel_->socketPath()));
        ASSERT_TRUE(channel_->resumeServing());
        delegate_.reset();
        delegate_ = std::make_unique<AppDelegate>(options_);
    }
}

// A change made while a quit waits for a file being read is asked about
// before anything closes: Don't Save ends the editor, Cancel keeps it,
// taking later starts again.
TEST_F(AppDelegateClosingTest, AChangeMadeWhileQuitWaitsForAReadIsAskedAbout)
{
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "Cancel" : "Don't Save");
        const std::string prefix = cancelled ? "cancelled-" : "discarded-";
        const fs::path a = wav(prefix + "a.wav");
        ASSERT_NO_FATAL_FAILURE(open({a}));
        startCase({cancelled ? QStringLiteral("Cancel") : QStringLiteral("Don't Save")});

        // Read in the background: its window comes once the main loop runs.
        delegate_->openFiles({wav(prefix + "read.wav")});
        delegate_->quit();
        EXPECT_EQ(asked_.size(), 0u) << "nothing was edited yet";
        ASSERT_NO_FATAL_FAILURE(edit(*windows()[0]));
        ASSERT_TRUE(test::runMainLoopUntil([&] { return delegate_->pendingOpens() == 0 && !asked_.empty(); }))
            << "closed without asking";
        settle();
        EXPECT_EQ(texts(asked_),
            std::vector<std::string>{unsavedQuestion.arg(QFile::decodeName(a.filename().c_str())).toStdString()});
        EXPECT_EQ(terminations_, cancelled ? 0 : 1);
        if (!cancelled) {
            EXPECT_EQ(windows().size(), 0u);
            // The next case has an editor of its own.
            ASSERT_TRUE(channel_->resumeServing());
            delegate_.reset();
            delegate_ = std::make_unique<AppDelegate>(options_);
            continue;
        }
        EXPECT_EQ(openWindows(), 2);
        const fs::path later = wav(prefix + "later.wav");
        ASSERT_TRUE(laterStart(later)) << "the editor no longer takes later starts";
        EXPECT_TRUE(opened(later));
        ASSERT_NO_FATAL_FAILURE(closeAll());
    }
}

// A file being read on a disk that stopped answering (a stick whose file
// system stopped; its open told so) is not waited for: Quit asks about the
// unsaved changes as ever, then ends, with that file in Open Recent.
TEST_F(AppDelegateClosingTest, QuitDoesNotWaitForAReadThatADiskThatDoesNotAnswerHolds)
{
    test::FatStick stick(files_.path(""), 4096);
    if (stick.whyNot())
        GTEST_SKIP() << *stick.whyNot();
    std::vector<std::string> told;
    options_.alert = [&](const QString& text, const QString&) { told.push_back(text.toStdString()); };
    delegate_.reset();
    delegate_ = std::make_unique<AppDelegate>(options_);
    const fs::path onStick = files_.writeWav("stick/take.wav", test::rampBuffer(4410, 1, 44100));
    const fs::path a = wav("a.wav");
    ASSERT_NO_FATAL_FAILURE(open({a}));
    ASSERT_NO_FATAL_FAILURE(edit(*windows()[0]));
    ASSERT_TRUE(stick.stopAnswering(onStick)) << "the stick still answers";
    const test::HangGuard guard("quitting while a read waits for a stick that does not answer",
        test::HangGuard::fewDeadlinesLimit, [&] { stick.tearDown(); });
    delegate_->openFiles({onStick});
    ASSERT_EQ(delegate_->pendingOpens(), 1);
    EXPECT_EQ(told, std::vector<std::string>{"The disk of the folder “stick” does not answer."});
    answers_ = {QStringLiteral("Don't Save")};

    delegate_->quit();

    EXPECT_TRUE(test::runMainLoopUntil([&] { return terminations_ == 1; })) << "still waiting for the read";
    settle();
    EXPECT_EQ(texts(asked_),
        std::vector<std::string>{unsavedQuestion.arg(QFile::decodeName(a.filename().c_str())).toStdString()});
    EXPECT_EQ(windows().size(), 0u);
    const auto recent = delegate_->recentDocuments().files();
    EXPECT_NE(std::find(recent.begin(), recent.end(), onStick), recent.end());
    EXPECT_FALSE(stick.answeredSinceStopped()) << "the stick answered meanwhile";
}

// Reads a stopped stick holds take nothing another file's read needs,
// however many there are (a file manager's selection handed over by a later
// start, more files than the machine has cores): a file from another disk
// handed over after them opens, and Quit ends as with nothing held, asking
// about none of the files still being read, which go into Open Recent
// after the files opened.
TEST_F(AppDelegateClosingTest, AFileFromAnotherDiskOpensAndQuitEndsBesideManyReadsAStoppedStickHolds)
{
    test::FatStick stick(files_.path(""), 4096);
    if (stick.whyNot())
        GTEST_SKIP() << *stick.whyNot();
    std::vector<std::string> told;
    options_.alert = [&](const QString& text, const QString&) { told.push_back(text.toStdString()); };
    delegate_.reset();
    delegate_ = std::make_unique<AppDelegate>(options_);
    const int count = std::max(12, platform::activeProcessorCount() + 1);
    std::vector<fs::path> onStick;
    for (int i = 0; i < count; ++i)
        onStick.push_back(files_.writeWav("stick/take" + std::to_string(i) + ".wav", test::rampBuffer(441, 1, 44100)));
    ASSERT_NO_FATAL_FAILURE(open({wav("a.wav")}));
    ASSERT_TRUE(stick.stopAnswering(onStick[0])) << "the stick still answers";
    const test::HangGuard guard("opening a file beside reads a stopped stick holds",
        test::HangGuard::fewDeadlinesLimit, [&] { stick.tearDown(); });
    delegate_->openLaterStart(onStick);
    ASSERT_EQ(delegate_->pendingOpens(), count);
    const fs::path elsewhere = wav("b.wav");

    delegate_->openLaterStart({elsewhere});
    const bool opened = test::runMainLoopUntil([&] {
        const auto all = windows();
        return std::any_of(all.begin(), all.end(), [&](auto* window) { return window->document().fileURL() == elsewhere; });
    });
    delegate_->quit();
    const bool ended = test::runMainLoopUntil([&] { return terminations_ == 1; });

    EXPECT_TRUE(opened) << "the file from another disk waited behind the stick's reads";
    EXPECT_TRUE(ended) << "Quit waited for a read";
    settle();
    EXPECT_TRUE(asked_.empty()) << texts(asked_)[0];
    EXPECT_EQ(windows().size(), 0u);
    EXPECT_EQ(told, std::vector<std::string>{"The disk of the folder “stick” does not answer."});
    // Passed over into Open Recent, the newest there, after the files opened.
    EXPECT_EQ(delegate_->pendingOpens(), 0);
    const auto recent = delegate_->recentDocuments().files();
    ASSERT_FALSE(recent.empty());
    for (const fs::path& file : recent)
        EXPECT_NE(std::find(onStick.begin(), onStick.end(), file), onStick.end()) << file;
    EXPECT_FALSE(stick.answeredSinceStopped()) << "the stick answered meanwhile";
}

// Quit looks at the disk of a file still being read again each patience
// while the read goes on: a disk that answers the first looks and stops
// answering later does not hold the quit; the read is passed over then.
TEST(QuitSequence, AReadWhoseDiskStopsAnsweringLaterIsPassedOverThen)
{
    test::TestFolder folder;
    test::RecordingPlayer player;
    test::FakeWindows windows;
    DocumentController documents{windows.factory(), player, folder.defaults()};
    constexpr int answeredLooks = 3;
    int looks = 0;
    bool reading = true;
    int terminations = 0;
    QuitSequence sequence({
        documents,
        [](QDialog&) {
            ADD_FAILURE() << "nothing was to be asked";
            return 0;
        },
        [&] { return reading; },
        [&] {
            if (++looks > answeredLooks)
                reading = false; // its disk does not answer: passed over
        },
        [] { return false; },
        [] {},
        [] {},
        [&] { ++terminations; },
    });

    sequence.quit();

    EXPECT_TRUE(test::runMainLoopUntil([&] { return terminations == 1; })) << "held after " << looks << " looks";
    EXPECT_EQ(looks, answeredLooks + 1);
}

} // namespace
} // namespace zorv
