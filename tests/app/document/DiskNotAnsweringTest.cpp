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

#include <algorithm>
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
    // person tired of waiting would, and noted.
    class LeftAlone {
    public:
        LeftAlone(DiskNotAnswering& test, const QString& button)
            : test_(test), answer_(answeringAlerts(button, asked))
        {
            test.stuck->runDialog = [this](QDialog& dialog) {
                auto* box = qobject_cast<QMessageBox*>(&dialog);
                return box && box->text() == kNotAnswering ? runDialogModally(dialog) : answer_(dialog);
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

} // namespace
} // namespace zorv
