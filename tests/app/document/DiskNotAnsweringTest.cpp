// A document on a disk that stopped answering (a FAT stick whose file
// system's process was stopped, as a stick or a network mount hangs): the
// windows go on acting — other documents open, are found by their files and
// save — while its own file counts as no change known; a command that needs
// that disk tells so once and waits for it as long work, and a save there
// still replaces only the version the document knows.
#include "DocumentTestSupport.h"

#include "support/AlertAnswers.h"
#include "app/document/DocumentController.h"
#include "support/FatStick.h"
#include "support/HangGuard.h"
#include "support/MainLoop.h"

#include "app/saving/SavePanelFields.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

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

class DiskNotAnswering : public testing::Test {
protected:
    void SetUp() override
    {
        if (stick.whyNot())
            GTEST_SKIP() << *stick.whyNot();
        onStick = stick.path() / "take.wav";
        writeWav(onStick, rampBuffer(4410, 1, 44100));
        stuck = open(onStick);
        ASSERT_TRUE(stuck);
    }
    void TearDown() override { stick.resume(); }

    static ByteString wavOf(const AudioEditorBuffer& buffer) { return AudioFileCodec::encodeWAV(buffer, pcm16); }
    static void writeWav(const fs::path& file, const AudioEditorBuffer& buffer)
    {
        const ByteString bytes = wavOf(buffer);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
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

    std::shared_ptr<AudioDocument> open(const fs::path& file)
    {
        std::shared_ptr<AudioDocument> opened;
        bool done = false;
        controller.openDocument(file, [&](std::shared_ptr<AudioDocument> document, std::optional<std::string>) {
            opened = std::move(document);
            done = true;
        });
        EXPECT_TRUE(runMainLoopUntil([&] { return done; }));
        return opened;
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

    // Ends the program, freeing the stick, where the code waits on it.
    HangGuard guardFor(const char* what)
    {
        return HangGuard(what, HangGuard::fewDeadlinesLimit, [this] { stick.tearDown(); });
    }

    TestFolder folder;
    FatStick stick{folder.path(""), 4096};
    RecordingPlayer player;
    FakeWindows windows;
    DocumentController controller{windows.factory(), player, folder.defaults()};
    fs::path onStick;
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

// The save tells once that the disk does not answer; the stick answers again
// as the person reads it, and the save goes on: the file it knows is
// replaced, another program's version is asked about first.
TEST_F(DiskNotAnswering, ASaveThereTellsOnceAndReplacesOnlyTheVersionItKnowsOnceTheDiskAnswers)
{
    for (const bool changedBeforeItStopped : {false, true}) {
        SCOPED_TRACE(changedBeforeItStopped ? "another program's version" : "the document's own version");
        if (changedBeforeItStopped) {
            stuck = open(onStick);
            ASSERT_TRUE(stuck);
        }
        QWidget shown;
        static_cast<FakeWindow*>(stuck->window())->parent = &shown;
        stuck->model().select({0, 100});
        stuck->model().silence();
        if (changedBeforeItStopped)
            replaceOnStick(rampBuffer(3000, 1, 44100));
        stopAnswering();
        const HangGuard guard = guardFor("a save on a stick that does not answer");
        std::vector<AskedAlert> asked;
        const DialogRunner answer = answeringAlerts(QStringLiteral("Cancel"), asked);
        stuck->runDialog = [&](QDialog& dialog) {
            stick.resume();
            return answer(dialog);
        };

        stuck->saveDocument();

        ASSERT_GE(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, kNotAnswering);
        if (changedBeforeItStopped) {
            ASSERT_EQ(asked.size(), 2u);
            EXPECT_EQ(asked[1].text, QStringLiteral("The file “take.wav” has been changed by another application "
                                                    "since you opened or saved it."));
            EXPECT_EQ(bytesOf(onStick), wavOf(rampBuffer(3000, 1, 44100)));
            EXPECT_TRUE(stuck->isDocumentEdited());
        } else {
            EXPECT_EQ(asked.size(), 1u);
            EXPECT_EQ(AudioDocument::readContents(onStick).buffer, stuck->model().buffer.peek());
            EXPECT_FALSE(stuck->isDocumentEdited());
        }
        controller.closeDocument(*stuck);
    }
}

// Revert reads the file as long work, after telling once that its disk does
// not answer.
TEST_F(DiskNotAnswering, RevertTellsOnceAndReadsOnceTheDiskAnswers)
{
    QWidget shown;
    static_cast<FakeWindow*>(stuck->window())->parent = &shown;
    const AudioEditorBuffer saved = stuck->model().buffer.peek();
    stuck->model().select({0, 100});
    stuck->model().silence();
    stopAnswering();
    const HangGuard guard = guardFor("a revert on a stick that does not answer");
    std::vector<AskedAlert> asked;
    const DialogRunner answer = answeringAlerts(QStringLiteral("Revert"), asked);
    stuck->runDialog = [&](QDialog& dialog) {
        if (!asked.empty())
            stick.resume();
        return answer(dialog);
    };

    stuck->revertDocumentToSaved();

    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].text, kNotAnswering);
    EXPECT_EQ(stuck->model().buffer.peek(), saved);
    EXPECT_FALSE(stuck->isDocumentEdited());
}

// The panels that start in the document's folder open at once in the home
// folder instead, and say why.
TEST_F(DiskNotAnswering, ThePanelsThatStartInItsFolderOpenInTheHomeFolderAndSaySo)
{
    QWidget shown;
    static_cast<FakeWindow*>(stuck->window())->parent = &shown;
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
// moved, and the windows go on meanwhile (a timer keeps ticking).
TEST_F(DiskNotAnswering, ASliceExportThereIsRefusedAtOnceWhileTheWindowsGoOn)
{
    QWidget shown;
    static_cast<FakeWindow*>(stuck->window())->parent = &shown;
    fs::create_directory(stick.path() / "take.slices");
    writeWav(stick.path() / "take.slices" / "take-01.wav", rampBuffer(300, 1, 44100));
    AudioEditorModel& model = stuck->model();
    model.sliceMode.set(AudioEditorSlicer::Mode::grid);
    model.toggleSlicer();
    model.sliceDivisions.set(2);
    model.slicesName.set("take");
    ASSERT_TRUE(stuck->isEnabled(EditorCommand::saveSlices));
    const std::vector<fs::path> before = stickEntries();
    stopAnswering();
    std::vector<AskedAlert> asked;
    int ticks = 0;
    int ticksWhenTold = -1;
    const DialogRunner answer = answeringAlerts(QStringLiteral("OK"), asked);
    stuck->runDialog = [&](QDialog& dialog) {
        ticksWhenTold = ticks;
        return answer(dialog);
    };
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(20);
    QElapsedTimer elapsed;
    elapsed.start();
    {
        const HangGuard guard = guardFor("a slice export on a stick that does not answer");
        stuck->perform(EditorCommand::saveSlices);
    }
    const qint64 took = elapsed.elapsed();

    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, kNotAnswering);
    // A second of patience, on a busy machine; the stick stays stopped.
    EXPECT_LT(took, 5000);
    // Ticks of 20 ms through that second. A machine many times over-busy
    // runs few of them; a window held for the second would run one at most.
    EXPECT_GE(ticksWhenTold, 3) << "the timer did not tick while the export waited";
    EXPECT_FALSE(model.slicerNotice.peek());
    EXPECT_FALSE(stick.answeredSinceStopped()) << "the stick answered meanwhile";
    stick.resume();
    EXPECT_EQ(stickEntries(), before);
}

// A panel that listed the folder holding the stick's mount point closes at
// once, its listing still held by the stick; its model goes once the stick
// answers.
TEST_F(DiskNotAnswering, APanelThatListedTheFolderHoldingItClosesAtOnce)
{
    QWidget shown;
    static_cast<FakeWindow*>(stuck->window())->parent = &shown;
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
        qobject_cast<QFileDialog*>(&dialog)->setDirectory(holder);
        // A few entries list in milliseconds where every disk answers.
        EXPECT_FALSE(runMainLoopUntil([&] { return holderListed; }, 1500)) << "the stick answered";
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
    QWidget shown;
    static_cast<FakeWindow*>(stuck->window())->parent = &shown;
    stopAnswering();
    const QString holder = QString::fromStdString(stick.path().parent_path().string());
    fs::create_directories(folder.path("local"));
    const QString local = QString::fromStdString(folder.path("local").string());
    QPointer<QFileSystemModel> model;
    stuck->runDialog = [&](QDialog& dialog) {
        model = dialog.findChild<QFileSystemModel*>();
        EXPECT_TRUE(model) << "no file panel";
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
        EXPECT_TRUE(runMainLoopUntil([&] { return localAnswered; })) << "the folder that answers was not listed";
        EXPECT_FALSE(runMainLoopUntil([&] { return model.isNull(); }, 500)) << "freed by another folder's answer";
    }
    EXPECT_FALSE(stick.answeredSinceStopped()) << "the stick answered meanwhile";

    stick.resume();
    EXPECT_TRUE(runMainLoopUntil([&] { return model.isNull(); })) << "the panel's model outlived the stick's answer";
}

} // namespace
} // namespace zorv
