// A document on a disk that stopped answering (a FAT stick whose file
// system's process was stopped, as a stick or a network mount hangs): the
// windows go on acting — other documents open, are found by their files and
// save — while its own file counts as no change known; a command that needs
// that disk tells so once and waits for it as long work, and a save there
// still replaces only the version the document knows.
#include "support/document/StickDocument.h"

#include "app/saving/SavePanelFields.h"
#include "support/FuseWait.h"
#include "support/MainLoop.h"
#include "platform/threads/LongWork.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <fstream>
#include <functional>
#include <iterator>

namespace zorv {
namespace {

using namespace test;
namespace fs = std::filesystem;

const QString kNotAnswering = QStringLiteral("The disk of the folder “stick” does not answer.");

class DiskNotAnswering : public StickDocument {
protected:
    void SetUp() override
    {
        StickDocument::SetUp();
        if (IsSkipped())
            return;
        stuck = openTake();
        ASSERT_TRUE(stuck);
    }

    static ByteString wavOf(const AudioEditorBuffer& buffer) { return AudioFileCodec::encodeWAV(buffer, pcm16); }
    static ByteString bytesOf(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return ByteString(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Another program's version of the document's file, put in its place as
    // programs save (fusefat mishandles a file rewritten in place).
    void replaceOnStick(const AudioEditorBuffer& buffer) const
    {
        const fs::path theirs = stick.path() / "theirs.wav";
        writeWav(theirs, buffer);
        fs::rename(theirs, onStick);
    }

    // Every entry on the stick, at any depth, in name order.
    std::vector<fs::path> stickEntries() const
    {
        std::vector<fs::path> entries;
        for (const auto& entry : fs::recursive_directory_iterator(stick.path()))
            entries.push_back(fs::relative(entry.path(), stick.path()));
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    // Stops the stick: a stat of the document's file then waits, as a
    // thread of the stick's shows (it is still waiting at the end).
    void stopAnswering() { ASSERT_TRUE(stick.stopAnswering(onStick)) << "the stick still answers"; }

    // What the person sees of a command on the stopped stick while they
    // leave its alerts alone: the alert that the disk does not answer is
    // shown as the editor shows it, on screen (any other alert is answered
    // `button`, into `asked`), and the stick answers again once it is seen.
    // Where the command waits for the person rather than for the disk (no
    // long work under way while the alert shows), its OK is pressed, as a
    // person tired of waiting would, and noted. A file panel is answered by
    // `panels`, where given.
    class LeftAlone {
    public:
        LeftAlone(DiskNotAnswering& test, const QString& button)
            : test_(test), answer_(answeringAlerts(button, asked))
        {
            test.stuck->runDialog = [this](QDialog& dialog) {
                if (auto* panel = qobject_cast<QFileDialog*>(&dialog); panel && panels)
                    return panels(*panel);
                auto* box = qobject_cast<QMessageBox*>(&dialog);
                if (box && box->text() == kNotAnswering)
                    return runDialogModally(dialog);
                noticeUpWhenAsked.push_back(shown() != nullptr);
                return answer_(dialog);
            };
            QObject::connect(&tick_, &QTimer::timeout, [this] { look(); });
            tick_.start(5);
        }

        // Each time the alert was seen first, as it said it.
        std::vector<AskedAlert> told;
        // Whether the stick still held a call when it was first seen.
        bool heldWhenTold = false;
        // Whether its OK had to be pressed for the command to go on.
        bool answeredOk = false;
        // The other alerts.
        std::vector<AskedAlert> asked;
        // Whether the alert that the disk does not answer was still up as
        // each of them came.
        std::vector<bool> noticeUpWhenAsked;
        // What the person does once the alert is first seen, instead of
        // letting the stick answer.
        std::function<void()> whenTold;
        std::function<int(QFileDialog&)> panels;

        // The alert that the disk does not answer, where one is on screen.
        static QMessageBox* shown()
        {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible() && box->text() == kNotAnswering)
                    return box;
            return nullptr;
        }

    private:
        void look()
        {
            QMessageBox* box = shown();
            if (!box) {
                seen_ = nullptr;
                return;
            }
            if (box != seen_) {
                seen_ = box;
                told.push_back(readAlert(*box));
                heldWhenTold = !test_.stick.answeredSinceStopped();
                if (whenTold)
                    std::exchange(whenTold, nullptr)();
                else
                    test_.stick.resume();
            }
            if (!platform::longWorkRunning()) {
                answeredOk = true;
                answerAlert(*box, QStringLiteral("OK"));
            }
        }

        DiskNotAnswering& test_;
        DialogRunner answer_;
        QTimer tick_;
        QPointer<QMessageBox> seen_;
    };

    std::shared_ptr<AudioDocument> stuck;
};

TEST_F(DiskNotAnswering, OtherWindowsGoOnActingAndItsFileCountsAsNoChangeKnown)
{
    const fs::path localFile = folder.writeWav("local.wav", rampBuffer(2000, 1, 44100));
    const auto local = open(localFile);
    ASSERT_TRUE(local);
    // Changed on the stick before it stopped: not known while it does not answer.
    replaceOnStick(rampBuffer(3000, 1, 44100));
    stopAnswering();
    const HangGuard guard = guardFor("the windows beside a document on a stick that does not answer");

    EXPECT_FALSE(stuck->fileChangedOnDisk());
    // Another file opens, and each document is found by its file.
    const auto other = open(folder.writeWav("other.wav", rampBuffer(1000, 2, 48000)));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->model().frameCount(), 1000);
    EXPECT_EQ(controller.documentFor(localFile), local);
    EXPECT_EQ(controller.documentFor(onStick), stuck);
    EXPECT_EQ(controller.documents().size(), 3u);
    // A local document saves, asking nothing.
    std::vector<AskedAlert> asked;
    local->runDialog = answeringAlerts(QStringLiteral("Cancel"), asked);
    local->model().select({0, 100});
    local->model().silence();
    local->saveDocument();
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(local->isDocumentEdited());
    EXPECT_EQ(AudioDocument::readContents(localFile).buffer, local->model().buffer.peek());

    EXPECT_FALSE(stick.answeredSinceStopped()) << "the stick answered meanwhile";
}

// The save tells that the disk does not answer while it waits for the
// stick, and goes on by itself once the stick answers, its alert gone once
// it is done: the file it knows is replaced, and the window loses its edited
// mark; another program's version is asked about first.
TEST_F(DiskNotAnswering, ASaveThereTellsOnceAndReplacesOnlyTheVersionItKnowsOnceTheDiskAnswers)
{
    for (const bool changedBeforeItStopped : {false, true}) {
        SCOPED_TRACE(changedBeforeItStopped ? "another program's version" : "the document's own version");
        if (changedBeforeItStopped) {
            stuck = open(onStick);
            ASSERT_TRUE(stuck);
        }
        stuck->model().select({0, 100});
        stuck->model().silence();
        ASSERT_TRUE(stuck->isDocumentEdited());
        if (changedBeforeItStopped)
            replaceOnStick(rampBuffer(3000, 1, 44100));
        stopAnswering();
        const HangGuard guard = guardFor("a save on a stick that does not answer");
        const LeftAlone person(*this, QStringLiteral("Cancel"));

        stuck->saveDocument();

        ASSERT_EQ(person.told.size(), 1u) << "not told once";
        EXPECT_EQ(person.told[0].detail, QStringLiteral("The editor waits until it answers, then goes on."));
        // A click while the editor waits would be dropped: there is nothing to click.
        EXPECT_TRUE(person.told[0].buttons.empty());
        EXPECT_TRUE(person.heldWhenTold) << "told after the stick answered";
        EXPECT_FALSE(person.answeredOk) << "the save waited for OK, not for the disk";
        EXPECT_EQ(LeftAlone::shown(), nullptr) << "the alert stayed after the save";
        if (changedBeforeItStopped) {
            ASSERT_EQ(person.asked.size(), 1u);
            EXPECT_EQ(person.asked[0].text, QStringLiteral("The file “take.wav” has been changed by another "
                                                           "application since you opened or saved it."));
            EXPECT_EQ(bytesOf(onStick), wavOf(rampBuffer(3000, 1, 44100)));
            EXPECT_TRUE(stuck->isDocumentEdited());
        } else {
            EXPECT_TRUE(person.asked.empty());
            EXPECT_EQ(AudioDocument::readContents(onStick).buffer, stuck->model().buffer.peek());
            EXPECT_FALSE(stuck->isDocumentEdited());
            EXPECT_EQ(windows.last->editedMarks.back(), false) << "the window kept its edited mark";
        }
        controller.closeDocument(*stuck);
    }
}

// A stick that stops in the middle of a save, after the save found it
// answering (the audio written, the file not yet in its place): the save
// tells that the disk does not answer once it has waited there, and goes
// on by itself once the stick answers, the alert gone once it is done.
TEST_F(DiskNotAnswering, AStickThatStopsMidwayThroughASaveIsToldOf)
{
    stuck->model().select({0, 100});
    stuck->model().silence();
    stuck->saveHooks.beforeReplace = [&](const fs::path&) { stick.pause(); };
    const HangGuard guard = guardFor("a save whose stick stops midway");
    const LeftAlone person(*this, QStringLiteral("Cancel"));

    stuck->saveDocument();

    ASSERT_EQ(person.told.size(), 1u) << "not told once";
    EXPECT_EQ(person.told[0].detail, QStringLiteral("The editor waits until it answers, then goes on."));
    EXPECT_TRUE(person.told[0].buttons.empty());
    EXPECT_FALSE(person.answeredOk) << "the save waited for OK, not for the disk";
    EXPECT_EQ(LeftAlone::shown(), nullptr) << "the alert stayed after the save";
    EXPECT_TRUE(person.asked.empty());
    EXPECT_EQ(AudioDocument::readContents(onStick).buffer, stuck->model().buffer.peek());
    EXPECT_FALSE(stuck->isDocumentEdited());
}

// A save held by a stopped stick holds only its own window: meanwhile
// another file opens (its read answered while the save waits) and a
// document elsewhere saves. Once the stick is lost for good (its file
// system's process ended), the save fails saying so in words, its notice
// gone before that alert, and the document keeps its changes.
TEST_F(DiskNotAnswering, ASaveHeldByAStickLostForGoodHoldsOnlyItsWindowAndSaysSoInWords)
{
    const fs::path localFile = folder.writeWav("local.wav", rampBuffer(2000, 1, 44100));
    const auto local = open(localFile);
    ASSERT_TRUE(local);
    QWidget localWindow;
    static_cast<FakeWindow*>(local->window())->parent = &localWindow;
    std::vector<AskedAlert> localAsked;
    local->runDialog = answeringAlerts(QStringLiteral("Cancel"), localAsked);
    local->model().select({0, 100});
    local->model().silence();
    stuck->model().select({0, 100});
    stuck->model().silence();
    stopAnswering();
    // The thread of the save's write: the first long work.
    std::atomic<pid_t> writer = 0;
    platform::setLongWorkTestHook([&] {
        pid_t none = 0;
        writer.compare_exchange_strong(none, ::gettid());
    });
    const HangGuard guard = guardFor("a save on a stick lost for good");
    LeftAlone person(*this, QStringLiteral("OK"));
    std::shared_ptr<AudioDocument> opened;
    bool localSavedMeanwhile = false;
    person.whenTold = [&] {
        // Lost once the write waits there, not before it started.
        EXPECT_TRUE(runMainLoopUntil([&] { return writer && FuseWait::holds(::getpid(), writer); }))
            << "the save's write did not wait on the stick";
        opened = open(folder.writeWav("other.wav", rampBuffer(1000, 2, 48000)));
        local->saveDocument();
        localSavedMeanwhile = !local->isDocumentEdited();
        stick.lose();
    };

    stuck->saveDocument();
    platform::setLongWorkTestHook(nullptr);

    ASSERT_EQ(person.told.size(), 1u) << "not told once";
    ASSERT_TRUE(opened) << "no file opened while the save waited";
    EXPECT_EQ(opened->model().frameCount(), 1000);
    EXPECT_TRUE(localSavedMeanwhile) << "the document elsewhere was not saved while the save waited";
    EXPECT_TRUE(localAsked.empty());
    EXPECT_EQ(AudioDocument::readContents(localFile).buffer, local->model().buffer.peek());
    ASSERT_EQ(person.asked.size(), 1u);
    EXPECT_EQ(person.asked[0].text, QStringLiteral("The disk of the folder “stick” is gone."));
    EXPECT_TRUE(person.asked[0].detail.startsWith(
        QStringLiteral("It was taken away, or the system lost it for good, so nothing could be saved there.")))
        << person.asked[0].detail.toStdString();
    EXPECT_EQ(person.noticeUpWhenAsked, std::vector<bool>{false}) << "the notice stayed over the error";
    EXPECT_EQ(LeftAlone::shown(), nullptr);
    EXPECT_TRUE(stuck->isDocumentEdited());
}

// Save As and Save Selection into the stick's folder, the stick stopping
// once the name is typed (without its extension: Save As puts it in the
// field as it is answered), as the person presses Save: the panel closes
// without an alert that waits for OK; the write tells that the disk does
// not answer while it waits for the stick, and goes on by itself once the
// stick answers, the file landing with the document's audio and the alert
// gone once it is done.
TEST_F(DiskNotAnswering, SaveAsAndSaveSelectionThereTellOnceAndLandOnceTheDiskAnswers)
{
    stuck->model().select({0, 100});
    stuck->model().silence();
    stuck->model().select({0, stuck->model().frameCount()});
    const AudioEditorBuffer audio = stuck->model().buffer.peek();
    // Save Selection first: it leaves the document's file as it is.
    const std::pair<EditorCommand, const char*> saves[] = {
        {EditorCommand::saveSelection, "part"}, {EditorCommand::saveAs, "copy"}};
    for (const auto& [command, name] : saves) {
        SCOPED_TRACE(name);
        const fs::path file = stick.path() / (std::string(name) + ".wav");
        const HangGuard guard = guardFor("a save into a panel's folder on a stick that does not answer");
        LeftAlone person(*this, QStringLiteral("Cancel"));
        int panelsAnswered = 0;
        person.panels = [&](QFileDialog& panel) {
            ++panelsAnswered;
            // The panel shows the stick's folder, as the person sees it
            // before the stick stops.
            const QString shown = QString::fromStdString(stick.path().string());
            bool listed = false;
            QObject::connect(panel.findChild<QFileSystemModel*>(), &QFileSystemModel::directoryLoaded, &panel,
                [&](const QString& loaded) { listed = listed || loaded == shown; });
            EXPECT_TRUE(runMainLoopUntil([&] { return listed; })) << "the panel did not list the stick's folder";
            settleEvents();
            SavePanelFields::setName(panel, QString::fromUtf8(name));
            settleEvents();
            stopAnswering();
            static_cast<QDialog&>(panel).accept(); // as its Save button does
            return panel.result();
        };

        stuck->perform(command);

        EXPECT_EQ(panelsAnswered, 1);
        ASSERT_EQ(person.told.size(), 1u) << "not told once";
        EXPECT_EQ(person.told[0].detail, QStringLiteral("The editor waits until it answers, then goes on."));
        EXPECT_TRUE(person.told[0].buttons.empty()) << "an alert waited for the person";
        EXPECT_TRUE(person.heldWhenTold) << "told after the stick answered";
        EXPECT_FALSE(person.answeredOk) << "the save waited for OK, not for the disk";
        EXPECT_EQ(LeftAlone::shown(), nullptr) << "the alert stayed after the save";
        EXPECT_TRUE(person.asked.empty()) << person.asked.front().text.toStdString();
        ASSERT_TRUE(fs::exists(file)) << "nothing was written";
        EXPECT_EQ(AudioDocument::readContents(file).buffer, audio);
    }
    EXPECT_EQ(stuck->fileURL(), stick.path() / "copy.wav");
    EXPECT_FALSE(stuck->isDocumentEdited());
}

// Revert reads the file as long work, telling that its disk does not answer
// while it waits for the stick, and goes on by itself once the stick answers.
TEST_F(DiskNotAnswering, RevertTellsOnceAndReadsOnceTheDiskAnswers)
{
    const AudioEditorBuffer saved = stuck->model().buffer.peek();
    stuck->model().select({0, 100});
    stuck->model().silence();
    stopAnswering();
    const HangGuard guard = guardFor("a revert on a stick that does not answer");
    const LeftAlone person(*this, QStringLiteral("Revert"));

    stuck->revertDocumentToSaved();

    ASSERT_EQ(person.asked.size(), 1u) << "the revert was not asked about";
    ASSERT_EQ(person.told.size(), 1u) << "not told once";
    EXPECT_TRUE(person.heldWhenTold) << "told after the stick answered";
    EXPECT_FALSE(person.answeredOk) << "the revert waited for OK, not for the disk";
    EXPECT_EQ(LeftAlone::shown(), nullptr) << "the alert stayed after the revert";
    EXPECT_EQ(stuck->model().buffer.peek(), saved);
    EXPECT_FALSE(stuck->isDocumentEdited());
}

// The panels that start in the document's folder open at once in the home
// folder instead, and say why.
TEST_F(DiskNotAnswering, ThePanelsThatStartInItsFolderOpenInTheHomeFolderAndSaySo)
{
    stuck->model().select({0, 100});
    stopAnswering();
    const HangGuard guard = guardFor("a save panel of a document on a stick that does not answer");
    const std::pair<const char*, std::function<void()>> panels[] = {
        {"Save As", [&] { stuck->runSaveAsPanel(); }},
        {"Save Selection As", [&] { stuck->runSaveSelectionPanel(); }},
    };
    for (const auto& [title, run] : panels) {
        SCOPED_TRACE(title);
        std::vector<QString> folders;
        std::vector<QString> messages;
        stuck->runDialog = [&](QDialog& dialog) {
            auto* panel = qobject_cast<QFileDialog*>(&dialog);
            EXPECT_TRUE(panel) << "an alert came first";
            if (panel) {
                EXPECT_EQ(panel->windowTitle(), QString::fromUtf8(title));
                folders.push_back(panel->directory().absolutePath());
                messages.push_back(SavePanelFields::message(*panel));
            }
            return int(QDialog::Rejected);
        };

        run();

        ASSERT_EQ(folders.size(), 1u);
        EXPECT_EQ(folders[0], QDir::homePath());
        EXPECT_TRUE(messages[0].contains(kNotAnswering)) << messages[0].toStdString();
    }
    EXPECT_FALSE(stick.answeredSinceStopped()) << "the stick answered meanwhile";
}

// Save Slices looks at the slices folder off the main thread: where the disk
// does not answer it is refused at once, saying so, with nothing staged or
// moved, and the windows go on meanwhile (a timer ticks while the stick
// holds the look).
TEST_F(DiskNotAnswering, ASliceExportThereIsRefusedAtOnceWhileTheWindowsGoOn)
{
    fs::create_directory(stick.path() / "take.slices");
    writeWav(stick.path() / "take.slices" / "take-01.wav", rampBuffer(300, 1, 44100));
    ASSERT_NO_FATAL_FAILURE(prepareSlices(*stuck));
    const std::vector<fs::path> before = stickEntries();
    stopAnswering();

    const SliceExport refused = exportSlices(*stuck, QStringLiteral("OK"), "a slice export on a stick that does not answer");

    ASSERT_EQ(refused.alerts.size(), 1u);
    EXPECT_EQ(refused.alerts[0].text, kNotAnswering);
    // A second of patience, on a busy machine; the stick stays stopped.
    EXPECT_LT(refused.took, 5000);
    EXPECT_TRUE(refused.tickedWhileHeld) << "no tick while the stick held the export";
    EXPECT_FALSE(stuck->model().slicerNotice.peek());
    EXPECT_FALSE(stick.answeredSinceStopped()) << "the stick answered meanwhile";
    stick.resume();
    EXPECT_EQ(stickEntries(), before);
}

// A panel that listed the folder holding the stick's mount point closes at
// once, its listing still held by the stick; its model goes once the stick
// answers.
TEST_F(DiskNotAnswering, APanelThatListedTheFolderHoldingItClosesAtOnce)
{
    stopAnswering();
    const QString holder = QString::fromStdString(stick.path().parent_path().string());
    QPointer<QFileSystemModel> model;
    bool holderListed = false;
    stuck->runDialog = [&](QDialog& dialog) {
        model = dialog.findChild<QFileSystemModel*>();
        EXPECT_TRUE(model) << "no file panel";
        if (!model)
            return int(QDialog::Rejected);
        QObject::connect(model, &QFileSystemModel::directoryLoaded, [&](const QString& folder) {
            holderListed = holderListed || folder == holder;
        });
        // Calls the panel's start left held on the stick are not its listing's.
        const int heldBefore = FuseWait::threadsHeld();
        qobject_cast<QFileDialog*>(&dialog)->setDirectory(holder);
        // The listing reaches the mount point and waits there.
        EXPECT_TRUE(runMainLoopUntil([&] { return FuseWait::threadsHeld() > heldBefore; }))
            << "the panel's listing did not wait on the stick";
        EXPECT_FALSE(holderListed) << "the stick answered";
        return int(QDialog::Rejected);
    };
    {
        const HangGuard guard = guardFor("a panel closing while its listing waits on a stick that does not answer");
        stuck->runSaveAsPanel();
    }
    EXPECT_FALSE(stick.answeredSinceStopped()) << "the stick answered meanwhile";

    stick.resume();
    EXPECT_TRUE(runMainLoopUntil([&] { return model.isNull(); })) << "the panel's model outlived the stick's answer";
}

// A panel that listed a folder that answers, then the folder holding the
// stick's mount point, closes before the first answer reached its model.
// That answer, coming late while the stick holds the model's thread, does
// not free the model, which would wait for the thread; it goes once the
// stick answers.
TEST_F(DiskNotAnswering, ALateAnswerForAnotherFolderLeavesAClosedPanelsModelHeldByItAlone)
{
    stopAnswering();
    const QString holder = QString::fromStdString(stick.path().parent_path().string());
    fs::create_directories(folder.path("local"));
    const QString local = QString::fromStdString(folder.path("local").string());
    QPointer<QFileSystemModel> model;
    int heldBefore = 0;
    stuck->runDialog = [&](QDialog& dialog) {
        model = dialog.findChild<QFileSystemModel*>();
        EXPECT_TRUE(model) << "no file panel";
        // Calls the panel's start left held on the stick are not its listing's.
        heldBefore = FuseWait::threadsHeld();
        // Listed in this order; no answer reaches the model before the
        // panel goes, since nothing runs the event loop till then.
        qobject_cast<QFileDialog*>(&dialog)->setDirectory(local);
        qobject_cast<QFileDialog*>(&dialog)->setDirectory(holder);
        return int(QDialog::Rejected);
    };
    bool localAnswered = false;
    {
        const HangGuard guard = guardFor("a panel's model freed while the stick holds its thread");
        stuck->runSaveAsPanel();
        ASSERT_TRUE(model);
        QObject::connect(model, &QFileSystemModel::directoryLoaded, model,
            [&](const QString& listed) { localAnswered = localAnswered || listed == local; });
        EXPECT_TRUE(runMainLoopUntil([&] { return localAnswered && FuseWait::threadsHeld() > heldBefore; }))
            << "the folder that answers was not listed, or the stick did not hold the next listing";
        // Whatever that answer set going has run.
        settleEvents();
        EXPECT_FALSE(model.isNull()) << "freed by another folder's answer";
    }
    EXPECT_FALSE(stick.answeredSinceStopped()) << "the stick answered meanwhile";

    stick.resume();
    EXPECT_TRUE(runMainLoopUntil([&] { return model.isNull(); })) << "the panel's model outlived the stick's answer";
}

// Six documents open from a stick that stops answering, and one from a
// folder that answers, not beside the stick's mount point (a panel there
// lists it, and its listing would wait on the stick too).
class ManyDocumentsOnAStoppedStick : public DiskNotAnswering {
protected:
    void SetUp() override
    {
        DiskNotAnswering::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        onTheStick.push_back(stuck);
        for (const char* name : {"b.wav", "c.wav", "d.wav", "e.wav", "f.wav"}) {
            writeWav(stick.path() / name, rampBuffer(441, 1, 44100));
            onTheStick.push_back(open(stick.path() / name));
            ASSERT_TRUE(onTheStick.back());
        }
        fs::create_directories(folder.path("local"));
        local = open(folder.writeWav("local/local.wav", rampBuffer(2000, 1, 44100)));
        ASSERT_TRUE(local);
    }

    // Stops the stick, so that a call about its documents' files waits: the
    // kernel answers from what it last heard of a file for a second or so,
    // so a stat waits first on the file looked at last, the last document's
    // (opening the local one looked at each in turn).
    void stopAnsweringForAll()
    {
        ASSERT_TRUE(stick.stopAnswering(*onTheStick.back()->fileURL())) << "the stick still answers";
    }

    // Lets the stick answer again and waits until no call about any of its
    // documents' files is still held.
    void answerAgain()
    {
        stick.resume();
        for (const auto& document : onTheStick)
            EXPECT_TRUE(platform::idleWithin(*document->fileURL(), platform::kUntilItAnswers));
    }

    std::vector<std::shared_ptr<AudioDocument>> onTheStick;
    std::shared_ptr<AudioDocument> local;
};

// Another file opened beside them is compared with every open document's
// file; the stick is waited for once, not once per document: one call
// waits on it, however many documents it holds, and the file opens.
TEST_F(ManyDocumentsOnAStoppedStick, AnotherFileOpensWaitingOnTheStickOnce)
{
    ASSERT_NO_FATAL_FAILURE(stopAnsweringForAll());
    const HangGuard guard = guardFor("an open beside documents on a stick that does not answer");
    const int heldBefore = FuseWait::threadsHeld();

    const auto other = open(folder.writeWav("local/other.wav", rampBuffer(1000, 2, 48000)));

    EXPECT_EQ(FuseWait::threadsHeld() - heldBefore, 1) << "calls held on the stopped stick";
    ASSERT_TRUE(other);
    EXPECT_EQ(other->model().frameCount(), 1000);
    EXPECT_EQ(controller.documents().size(), 8u);
    // Found by their names meanwhile.
    EXPECT_EQ(controller.documentFor(onTheStick.back()->fileURL().value()), onTheStick.back());
    EXPECT_FALSE(stick.answeredSinceStopped()) << "the stick answered meanwhile";
}

// Save As and Save Selection look whether a window holds the file chosen,
// every other document's file compared with it: the stick is waited for
// once in each, and the file is written.
TEST_F(ManyDocumentsOnAStoppedStick, SaveAsAndSaveSelectionElsewhereWaitOnTheStickOnce)
{
    local->model().select({0, 500});
    const std::pair<EditorCommand, const char*> saves[] = {
        {EditorCommand::saveAs, "copy.wav"}, {EditorCommand::saveSelection, "part.wav"}};
    for (const auto& [command, name] : saves) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(stopAnsweringForAll());
        std::vector<AskedAlert> alerts;
        const DialogRunner answerAlert = answeringAlerts(QStringLiteral("Cancel"), alerts);
        local->runDialog = [&, name = name](QDialog& dialog) {
            auto* panel = qobject_cast<QFileDialog*>(&dialog);
            if (!panel)
                return answerAlert(dialog);
            SavePanelFields::setName(*panel, QString::fromUtf8(name));
            return int(QDialog::Accepted);
        };
        const int heldBefore = FuseWait::threadsHeld();
        {
            const HangGuard guard = guardFor("a save elsewhere beside documents on a stick that does not answer");
            local->perform(command);
        }
        EXPECT_EQ(FuseWait::threadsHeld() - heldBefore, 1) << "calls held on the stopped stick";
        EXPECT_TRUE(alerts.empty()) << alerts.front().text.toStdString();
        EXPECT_TRUE(fs::exists(folder.path("local") / name));
        EXPECT_FALSE(stick.answeredSinceStopped()) << "the stick answered meanwhile";
        answerAgain();
    }
    EXPECT_EQ(local->fileURL(), folder.path("local") / "copy.wav");
    EXPECT_EQ(AudioDocument::readContents(folder.path("local") / "part.wav").buffer.frameCount(), 500);
}

// Save Slices looks whether a window holds any slice it would replace,
// every other window's file compared: the stick is waited for once, and
// the slices are written.
TEST_F(ManyDocumentsOnAStoppedStick, ASliceExportElsewhereWaitsOnTheStickOnce)
{
    ASSERT_NO_FATAL_FAILURE(prepareSlices(*local));
    ASSERT_NO_FATAL_FAILURE(stopAnsweringForAll());
    const int heldBefore = FuseWait::threadsHeld();

    const SliceExport exported = exportSlices(*local, QStringLiteral("Cancel"),
        "a slice export beside documents on a stick that does not answer");

    EXPECT_EQ(FuseWait::threadsHeld() - heldBefore, 1) << "calls held on the stopped stick";
    EXPECT_TRUE(exported.alerts.empty()) << exported.alerts.front().text.toStdString();
    EXPECT_TRUE(fs::exists(folder.path("local") / "local.slices" / "take-01.wav"));
    EXPECT_TRUE(fs::exists(folder.path("local") / "local.slices" / "take-02.wav"));
    EXPECT_FALSE(stick.answeredSinceStopped()) << "the stick answered meanwhile";
}

// A file opened from a stick that does not answer is found among the open
// documents by its name alone: no other document's file is asked about,
// not even one on a second stick that stopped too. The open says so
// having waited on its own stick once, and opens once that answers.
TEST_F(DiskNotAnswering, AFileWhoseDiskDoesNotAnswerIsLookedForByNameAskingNoOtherDisk)
{
    fs::create_directories(folder.path("second"));
    FatStick second(folder.path("second"), 2048);
    ASSERT_FALSE(second.whyNot()) << *second.whyNot();
    writeWav(second.path() / "other.wav", rampBuffer(441, 1, 44100));
    const auto there = open(second.path() / "other.wav");
    ASSERT_TRUE(there);
    const fs::path file = stick.path() / "new.wav";
    writeWav(file, rampBuffer(882, 1, 44100));
    ASSERT_TRUE(second.stopAnswering(second.path() / "other.wav")) << "the second stick still answers";
    // Made last on the stick: once a stat of it waits, none is answered there.
    ASSERT_TRUE(stick.stopAnswering(file)) << "the stick still answers";
    const HangGuard guard("an open on a stick that does not answer beside another", HangGuard::fewDeadlinesLimit, [&] {
        stick.tearDown();
        second.tearDown();
    });
    const int heldBefore = FuseWait::threadsHeld();
    std::optional<int> heldWhenTold;
    std::shared_ptr<AudioDocument> opened;
    bool done = false;

    controller.openDocument(file, [&](std::shared_ptr<AudioDocument> document, std::optional<std::string>) {
        opened = std::move(document);
        done = true;
    }, [&](const fs::path&) { heldWhenTold = FuseWait::threadsHeld(); });

    ASSERT_TRUE(heldWhenTold) << "the open did not tell that the disk does not answer";
    EXPECT_EQ(*heldWhenTold - heldBefore, 1) << "calls held on the stopped sticks before it told";
    EXPECT_FALSE(second.answeredSinceStopped()) << "the second stick answered meanwhile";
    EXPECT_FALSE(done);
    stick.resume();
    EXPECT_TRUE(runMainLoopUntil([&] { return done; })) << "the file did not open once its disk answered";
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->model().frameCount(), 882);
    second.resume();
}

} // namespace
} // namespace zorv
