// The questions that guard the user's file: Revert to Saved asks before the
// edits and their history go, a Save asks before writing over a file another
// program changed, and a Save As never writes over the file of another open
// window; nor do Save Selection and the slice export, whatever name leads to
// the file (a symbolic link, a hard link) and whichever document asks, its
// own included.
#include "support/AlertAnswers.h"
#include "app/document/DocumentController.h"
#include "app/document/DocumentTestSupport.h"
#include "app/saving/SavePanelFields.h"
#include "support/Fixtures.h"
#include "support/MainLoop.h"
#include "support/QuietRewrite.h"
#include "support/TestFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <utility>

namespace zorv {
namespace {

using namespace test;
namespace fs = std::filesystem;
using E = EditorCommand;

// The buttons of an alert, in an order of their own (the layout orders them by role).
std::vector<QString> sorted(std::vector<QString> buttons)
{
    std::sort(buttons.begin(), buttons.end());
    return buttons;
}

ByteString bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return ByteString(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(RevertToSaved, AsksFirstAndOnlyRevertThrowsTheEditsAway)
{
    struct Case {
        const char* button;
        bool reverted;
    };
    for (const Case c : {Case{"Cancel", false}, Case{"Revert", true}}) {
        SCOPED_TRACE(c.button);
        RecordingPlayer player;
        TestFolder folder;
        FakeWindows windows;
        auto document = openedDocument(player, folder, rampBuffer(4410, 1, 44100), &windows);
        AudioEditorModel& model = document->model();
        model.select({0, 100});
        model.silence();
        model.select({200, 300});
        model.silence();
        model.undo(); // undo and redo both hold a step
        const AudioEditorBuffer edited = model.buffer.peek();
        const size_t undoSteps = model.undoStack.peek().size();
        const size_t redoSteps = model.redoStack.peek().size();
        std::vector<AskedAlert> asked;
        document->runDialog = answeringAlerts(QString::fromUtf8(c.button), asked);

        document->perform(E::revert);

        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text,
                  QStringLiteral("Do you want to revert to the most recently saved version of “take.wav”?"));
        EXPECT_EQ(asked[0].detail, QStringLiteral("Your current changes will be lost."));
        EXPECT_EQ(sorted(asked[0].buttons), (std::vector<QString>{QStringLiteral("Cancel"), QStringLiteral("Revert")}));
        EXPECT_EQ(document->isDocumentEdited(), !c.reverted);
        if (c.reverted) {
            EXPECT_EQ(model.buffer.peek(), AudioDocument::readContents(folder.path("take.wav")).buffer);
            EXPECT_TRUE(model.undoStack.peek().empty());
            EXPECT_TRUE(model.redoStack.peek().empty());
        } else {
            EXPECT_TRUE(model.buffer.peek().sharesStorageWith(edited));
            EXPECT_EQ(model.undoStack.peek().size(), undoSteps);
            EXPECT_EQ(model.redoStack.peek().size(), redoSteps);
        }
    }
}

// Ways another program changes the file after the document read it.
void rewriteWithOtherAudio(const fs::path& file)
{
    const ByteString other = AudioFileCodec::encodeWAV(rampBuffer(1000, 2, 48000), pcm16);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(other.data()), std::streamsize(other.size()));
}

void touch(const fs::path& file)
{
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(10));
}

// A copy of the same bytes and time renamed over it: only the identity differs.
void replaceWithACopy(const fs::path& file)
{
    const fs::path copy = file.parent_path() / "copy.tmp";
    fs::copy_file(file, copy);
    fs::last_write_time(copy, fs::last_write_time(file));
    fs::rename(copy, file);
}

void leaveAlone(const fs::path&) {}

// Rewritten in place by a program that keeps the size and puts the date back.
void rewriteKeepingSizeAndDate(const fs::path& file)
{
    const QuietRewrite rewrite = rewriteKeepingDate(file, off_t(fs::file_size(file)) - 4, "\x7f\x7f\x7f\x7f");
    EXPECT_TRUE(rewrite.sizeAndDateKept());
    EXPECT_TRUE(rewrite.changeTimeMoved());
}

TEST(SaveOverChangedFile, AsksWhenTheFileChangedOnDiskAndCancelLeavesTheOtherBytes)
{
    struct Case {
        const char* change;
        void (*apply)(const fs::path&);
        bool asks;
    };
    const Case cases[] = {
        {"rewritten with other audio (size)", rewriteWithOtherAudio, true},
        {"touched (modification time)", touch, true},
        {"replaced by a copy (identity)", replaceWithACopy, true},
        {"rewritten in place, same size and date (change time)", rewriteKeepingSizeAndDate, true},
        {"left alone", leaveAlone, false},
    };
    const QString question =
        QStringLiteral("The file “take.wav” has been changed by another application since you opened or saved it.");
    for (const Case& c : cases) {
        for (const char* button : {"Cancel", "Save Anyway"}) {
            SCOPED_TRACE(std::string(c.change) + ", " + button);
            RecordingPlayer player;
            TestFolder folder;
            FakeWindows windows;
            auto document = openedDocument(player, folder, rampBuffer(4410, 1, 44100), &windows);
            const fs::path file = folder.path("take.wav");
            document->model().select({0, 100});
            document->model().silence();
            c.apply(file);
            const ByteString theirs = bytesOf(file);
            std::vector<AskedAlert> asked;
            document->runDialog = answeringAlerts(QString::fromUtf8(button), asked);

            document->perform(E::save);

            const bool written = !c.asks || std::string(button) == "Save Anyway";
            ASSERT_EQ(asked.size(), c.asks ? 1u : 0u);
            if (c.asks) {
                EXPECT_EQ(asked[0].text, question);
                EXPECT_EQ(sorted(asked[0].buttons),
                          (std::vector<QString>{QStringLiteral("Cancel"), QStringLiteral("Save Anyway")}));
            }
            EXPECT_EQ(document->isDocumentEdited(), !written);
            if (!written) {
                EXPECT_EQ(bytesOf(file), theirs);
                continue;
            }
            EXPECT_EQ(AudioDocument::readContents(file).buffer, document->model().buffer.peek());
            // The file as written is the document's own: the next Save asks nothing.
            document->model().select({200, 300});
            document->model().silence();
            document->perform(E::save);
            EXPECT_EQ(asked.size(), c.asks ? 1u : 0u);
            EXPECT_FALSE(document->isDocumentEdited());
        }
    }
}

TEST(SaveOverChangedFile, AfterARevertTheFileReadAgainIsTheOneSavedOver)
{
    RecordingPlayer player;
    TestFolder folder;
    FakeWindows windows;
    auto document = openedDocument(player, folder, rampBuffer(4410, 1, 44100), &windows);
    std::vector<AskedAlert> asked;
    document->runDialog = answeringAlerts(QStringLiteral("Revert"), asked);
    document->model().select({0, 100});
    document->model().silence();
    rewriteWithOtherAudio(folder.path("take.wav"));

    document->perform(E::revert);
    EXPECT_EQ(document->model().frameCount(), 1000);
    document->model().select({0, 100});
    document->model().silence();
    document->perform(E::save);

    EXPECT_EQ(asked.size(), 1u) << "only the revert asked";
    EXPECT_FALSE(document->isDocumentEdited());
}

QString changedQuestion(const std::string& name)
{
    return QStringLiteral("The file “%1” has been changed by another application since you opened or saved it.")
        .arg(QString::fromStdString(name));
}

QString appearedQuestion(const std::string& name)
{
    return QStringLiteral("A file named “%1” appeared in the folder while it was being saved.")
        .arg(QString::fromStdString(name));
}

// A document over a copy of a file written by another program, in the
// folder as `name`.
std::shared_ptr<AudioDocument> documentOver(RecordingPlayer& player, const TestFolder& folder, FakeWindows& windows,
                                            const std::string& fixture, const std::string& name)
{
    fs::copy_file(fixturePath(fixture), folder.path(name));
    auto document = AudioDocument::create(player, folder.defaults());
    document->read(folder.path(name));
    document->makeWindowControllers(windows.factory());
    return document;
}

// Another program's whole version of a file, moved into place at once, as
// an editor that saves safely puts it there.
struct OtherVersion {
    explicit OtherVersion(const TestFolder& folder, const std::string& name = "theirs.tmp", int64_t frames = 1000)
        : staged(folder.writeWav(name, rampBuffer(frames, 2, 48000))), bytes(bytesOf(staged))
    {
    }
    void replace(const fs::path& file) const { fs::rename(staged, file); }

    fs::path staged;
    ByteString bytes;
};

// The names a save left in the folder beside the files (temporaries).
std::vector<std::string> leftovers(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("."))
            found.push_back(entry.path().filename().string());
    return found;
}

// Another program's versions arrive after the document's file is complete,
// before it takes the name: one in each write, from the first. The Save asks
// each time, a Save Anyway's retry too, whatever is there when it is
// answered (no file as well).
TEST(SaveOverChangedFile, AVersionArrivingWhileTheFileIsWrittenIsNotReplacedUnasked)
{
    struct Format {
        const char* fixture;
        const char* name;
    };
    struct Row {
        const char* name;
        std::vector<QString> answers; // to the questions in turn
        int arrivals;
        bool goneWhileAsked; // their file removed while the first question is up
        size_t questions;
    };
    const QString cancel = QStringLiteral("Cancel");
    const QString anyway = QStringLiteral("Save Anyway");
    const Row rows[] = {
        {"Cancel", {cancel}, 1, false, 1},
        {"Save Anyway", {anyway}, 1, false, 1},
        {"Save Anyway, another arrives during its write, Cancel", {anyway, cancel}, 2, false, 2},
        {"Save Anyway, another arrives during its write, Save Anyway", {anyway}, 2, false, 2},
        {"Save Anyway with the file gone, another arrives during its write, Cancel", {anyway, cancel}, 2, true, 2},
    };
    for (const Format f : {Format{"sox-noise-24bit-stereo.wav", "take.wav"}, Format{"flac-24bit-stereo.flac", "take.flac"}}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(f.name) + ", " + row.name);
            RecordingPlayer player;
            TestFolder folder;
            FakeWindows windows;
            auto document = documentOver(player, folder, windows, f.fixture, f.name);
            const fs::path file = folder.path(f.name);
            document->model().select({0, 100});
            document->model().silence();
            const OtherVersion first(folder, "first.tmp", 1000);
            const OtherVersion second(folder, "second.tmp", 1200);
            int writes = 0;
            document->saveHooks.beforeReplace = [&](const fs::path&) {
                const int write = writes++;
                if (write < row.arrivals)
                    (write == 0 ? first : second).replace(file);
            };
            std::vector<AskedAlert> asked;
            document->runDialog = answeringAlertsInTurn(row.answers, asked, [&](size_t question) {
                if (row.goneWhileAsked && question == 0)
                    fs::remove(file);
            });

            document->perform(E::save);

            ASSERT_EQ(asked.size(), row.questions);
            for (const AskedAlert& alert : asked)
                EXPECT_EQ(alert.text, changedQuestion(f.name));
            EXPECT_TRUE(leftovers(folder.path("")).empty());
            const bool written = asked.size() > row.answers.size() || row.answers.back() == anyway;
            if (!written) {
                EXPECT_TRUE(document->isDocumentEdited());
                EXPECT_EQ(bytesOf(file), (row.arrivals == 1 ? first : second).bytes);
                continue;
            }
            EXPECT_FALSE(document->isDocumentEdited());
            EXPECT_EQ(AudioDocument::readContents(file).buffer, document->model().buffer.peek());
            // What it wrote is the document's own: the next Save asks nothing.
            document->model().select({200, 300});
            document->model().silence();
            document->perform(E::save);
            EXPECT_EQ(asked.size(), row.questions);
            EXPECT_FALSE(document->isDocumentEdited());
        }
    }
}

// Answers a save panel with `name` and every alert through `alerts`.
DialogRunner choosingName(const QString& name, DialogRunner alerts)
{
    return [name, alerts](QDialog& dialog) {
        if (auto* panel = qobject_cast<QFileDialog*>(&dialog)) {
            SavePanelFields::setName(*panel, name);
            return int(QDialog::Accepted);
        }
        return alerts(dialog);
    };
}

// Save As and Save Selection replace only what was at the chosen name when
// the person chose it: another program's file that arrives there during the
// write, over a file or where there was none, stops the save and asks as
// Save does; at a name that was free, it asks about the file that appeared
// there, which the person never opened.
TEST(SaveOverChangedFile, SaveAsAndSaveSelectionAskWhenAVersionArrivesWhileTheFileIsWritten)
{
    for (const E command : {E::saveAs, E::saveSelection}) {
        for (const bool existed : {true, false}) {
            for (const char* button : {"Cancel", "Save Anyway"}) {
                SCOPED_TRACE(std::string(command == E::saveAs ? "Save As" : "Save Selection")
                    + (existed ? ", over a file, " : ", a new name, ") + button);
                QWidget shown;
                RecordingPlayer player;
                TestFolder folder;
                FakeWindows windows;
                auto document = openedDocument(player, folder, rampBuffer(4410, 1, 44100), &windows);
                windows.last->parent = &shown;
                const fs::path take = folder.path("take.wav");
                const fs::path target = folder.path("other.wav");
                if (existed)
                    folder.writeWav("other.wav", rampBuffer(300, 1, 44100));
                document->model().select({0, 100});
                document->model().silence();
                const OtherVersion theirs(folder);
                int writes = 0;
                document->saveHooks.beforeReplace = [&](const fs::path&) {
                    if (writes++ == 0)
                        theirs.replace(target);
                };
                std::vector<AskedAlert> asked;
                document->runDialog = choosingName(QStringLiteral("other.wav"), answeringAlerts(QString::fromUtf8(button), asked));

                document->perform(command);

                ASSERT_EQ(asked.size(), 1u);
                EXPECT_EQ(asked[0].text, existed ? changedQuestion("other.wav") : appearedQuestion("other.wav"));
                EXPECT_EQ(sorted(asked[0].buttons),
                    (std::vector<QString>{QStringLiteral("Cancel"), QStringLiteral("Save Anyway")}));
                EXPECT_TRUE(leftovers(folder.path("")).empty());
                const bool written = std::string(button) == "Save Anyway";
                if (!written)
                    EXPECT_EQ(bytesOf(target), theirs.bytes);
                else if (command == E::saveAs)
                    EXPECT_EQ(AudioDocument::readContents(target).buffer, document->model().buffer.peek());
                else
                    EXPECT_EQ(AudioDocument::readContents(target).buffer.frameCount(), 100);
                // Save As moves the document to the file it wrote, and only then.
                const bool moved = written && command == E::saveAs;
                EXPECT_EQ(document->fileURL(), moved ? target : take);
                EXPECT_EQ(document->isDocumentEdited(), !moved);
            }
        }
    }
}

// Two editors on one file save at the same moment: the second one's rename
// comes after the first one's whole save. The second asks; whichever answer,
// the file is one whole version and nobody's edit is lost unasked.
TEST(SaveOverChangedFile, TwoDocumentsOnOneFileNeverReplaceEachOthersVersionUnasked)
{
    for (const char* button : {"Cancel", "Save Anyway"}) {
        SCOPED_TRACE(button);
        RecordingPlayer player;
        TestFolder folder;
        FakeWindows windows;
        auto first = openedDocument(player, folder, rampBuffer(4410, 1, 44100), &windows);
        const fs::path file = folder.path("take.wav");
        auto second = AudioDocument::create(player, folder.defaults());
        second->read(file);
        second->makeWindowControllers(windows.factory());
        first->model().reverse();
        second->model().select({0, 100});
        second->model().silence();
        std::vector<AskedAlert> firstAsked, secondAsked;
        first->runDialog = answeringAlerts(QStringLiteral("Cancel"), firstAsked);
        second->runDialog = answeringAlerts(QString::fromUtf8(button), secondAsked);
        int saves = 0;
        second->saveHooks.beforeReplace = [&](const fs::path&) {
            if (saves++ == 0)
                first->perform(E::save);
        };

        second->perform(E::save);

        EXPECT_TRUE(firstAsked.empty());
        EXPECT_FALSE(first->isDocumentEdited());
        ASSERT_EQ(secondAsked.size(), 1u);
        EXPECT_EQ(secondAsked[0].text, changedQuestion("take.wav"));
        const bool replaced = std::string(button) == "Save Anyway";
        EXPECT_EQ(second->isDocumentEdited(), !replaced);
        AudioDocument& holder = replaced ? *second : *first;
        EXPECT_EQ(AudioDocument::readContents(file).buffer, holder.model().buffer.peek());

        // The first one's next Save asks exactly when its version was replaced.
        first->model().select({300, 400});
        first->model().silence();
        first->perform(E::save);
        EXPECT_EQ(firstAsked.size(), replaced ? 1u : 0u);
        EXPECT_EQ(first->isDocumentEdited(), replaced);
    }
}

// The document knows its file by the file it wrote, not by whatever is at
// the path once the write is done: another program's file put there right
// after the rename is noticed by the next Save.
TEST(SaveOverChangedFile, AVersionPutThereRightAfterTheSaveIsNoticedByTheNextOne)
{
    RecordingPlayer player;
    TestFolder folder;
    FakeWindows windows;
    auto document = openedDocument(player, folder, rampBuffer(4410, 1, 44100), &windows);
    const fs::path file = folder.path("take.wav");
    const OtherVersion theirs(folder);
    int renames = 0;
    document->saveHooks.afterReplace = [&](const fs::path& at) {
        if (renames++ == 0)
            theirs.replace(at);
    };
    std::vector<AskedAlert> asked;
    document->runDialog = answeringAlerts(QStringLiteral("Cancel"), asked);
    document->model().select({0, 100});
    document->model().silence();
    document->perform(E::save);
    ASSERT_TRUE(asked.empty());
    ASSERT_FALSE(document->isDocumentEdited());

    document->model().select({200, 300});
    document->model().silence();
    document->perform(E::save);

    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, changedQuestion("take.wav"));
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(bytesOf(file), theirs.bytes);
}

// Answers a save panel with `name` through its Save button. Should the panel
// ask its own question about replacing that file, the question is noted in
// `questions` and dismissed. True when the panel took the name.
bool acceptThroughSaveButton(QFileDialog& panel, const char* name, std::vector<QString>& questions)
{
    SavePanelFields::setName(panel, QString::fromUtf8(name));
    QTimer::singleShot(0, [&] {
        if (auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            questions.push_back(question->text());
            question->reject();
        }
    });
    QMetaObject::invokeMethod(&panel, "accept", Qt::DirectConnection);
    return panel.result() == QDialog::Accepted;
}

// Two documents open in their windows, a.wav and b.wav; the first one's
// window is shown.
class SaveAsTarget : public ::testing::Test {
protected:
    void SetUp() override
    {
        controller.openDocument(a, [&](auto document, auto) { first = document; });
        controller.openDocument(b, [&](auto document, auto) { second = document; });
        ASSERT_TRUE(runMainLoopUntil([&] { return first && second; }));
        static_cast<FakeWindow*>(first->window())->parent = &shown;
    }

    RecordingPlayer player;
    TestFolder folder;
    FakeWindows windows;
    DocumentController controller{windows.factory(), player, folder.defaults()};
    const fs::path a = folder.writeWav("a.wav", rampBuffer(4410, 1, 44100));
    const fs::path b = folder.writeWav("b.wav", rampBuffer(2000, 2, 44100));
    std::shared_ptr<AudioDocument> first, second;
    QWidget shown;
};

TEST_F(SaveAsTarget, AFileOpenInAnotherWindowIsNotWrittenOver)
{
    const ByteString bBytes = bytesOf(b);

    std::vector<QString> alerts;
    QString typed = QStringLiteral("b.wav");
    first->runDialog = [&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            alerts.push_back(box->text());
            return 0;
        }
        SavePanelFields::setName(static_cast<QFileDialog&>(dialog), typed);
        return int(QDialog::Accepted);
    };
    first->model().select({0, 100});
    first->model().silence();

    first->perform(E::saveAs);

    EXPECT_EQ(alerts, (std::vector<QString>{QStringLiteral("The file “b.wav” is open in another window.")}));
    EXPECT_EQ(bytesOf(b), bBytes);
    EXPECT_EQ(first->fileURL(), a);
    EXPECT_EQ(second->fileURL(), b);
    EXPECT_TRUE(first->isDocumentEdited());

    // A file no window holds is written as usual.
    typed = QStringLiteral("c.wav");
    first->perform(E::saveAs);
    EXPECT_EQ(first->fileURL(), folder.path("c.wav"));
    EXPECT_FALSE(first->isDocumentEdited());
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(bytesOf(b), bBytes);
}

TEST_F(SaveAsTarget, TheRefusalComesBeforeThePanelAsksAboutReplacing)
{

    std::vector<QString> alerts;
    std::vector<QString> panelQuestions;
    bool acceptedFirstTime = true;
    first->runDialog = [&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            alerts.push_back(box->text());
            return 0;
        }
        acceptedFirstTime = acceptThroughSaveButton(static_cast<QFileDialog&>(dialog), "b.wav", panelQuestions);
        return int(QDialog::Rejected); // then the person cancels the panel
    };

    first->perform(E::saveAs);

    EXPECT_EQ(alerts, (std::vector<QString>{QStringLiteral("The file “b.wav” is open in another window.")}));
    EXPECT_TRUE(panelQuestions.empty()) << panelQuestions.front().toStdString();
    EXPECT_FALSE(acceptedFirstTime) << "the panel closed on a file it may not choose";
    EXPECT_EQ(second->fileURL(), b);
}

std::string openElsewhere(const std::string& name)
{
    return "The file “" + name + "” is open in another window.";
}

// The refusal of the file the document's own window shows.
std::string openHere(const std::string& name)
{
    return "The file “" + name + "” is open in this window.";
}

// SaveAsTarget's two documents, with other names for each: la.wav a link
// to a.wav, alias.wav a link to b.wav and hb.wav a hard link to it. Panels
// take the name in `typed`; alerts are recorded and answered with `button`.
class OpenFileTargets : public SaveAsTarget {
protected:
    void SetUp() override
    {
        SaveAsTarget::SetUp();
        fs::create_symlink("a.wav", folder.path("la.wav"));
        fs::create_symlink("b.wav", folder.path("alias.wav"));
        fs::create_hard_link(b, folder.path("hb.wav"));
        first->runDialog = [this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                alerts.push_back(test::answerAlert(*box, button).text.toStdString());
                return 0;
            }
            SavePanelFields::setName(static_cast<QFileDialog&>(dialog), typed);
            return int(QDialog::Accepted);
        };
    }

    std::shared_ptr<AudioDocument> open(const fs::path& file)
    {
        std::shared_ptr<AudioDocument> opened;
        bool done = false;
        controller.openDocument(file, [&](auto document, auto) {
            opened = document;
            done = true;
        });
        EXPECT_TRUE(runMainLoopUntil([&] { return done; }));
        return opened;
    }

    // Every file in the folder with a digest of its bytes (a link read through).
    std::map<std::string, std::size_t> everything() const
    {
        std::map<std::string, std::size_t> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder.path("")))
            if (entry.is_regular_file() && !entry.path().filename().string().starts_with("defaults.json"))
                files[fs::relative(entry.path(), folder.path("")).string()] =
                    std::hash<std::string>{}(readFile(entry.path()));
        return files;
    }

    QString typed;
    QString button = QStringLiteral("OK");
    std::vector<std::string> alerts;
};

TEST_F(OpenFileTargets, SaveSelectionNeverWritesOverAnOpenFile)
{
    first->model().select({0, 1000});
    // Its own file, by name and through a link (refused as the file this
    // window shows); the other window's by name, through a symbolic link and
    // through a hard link.
    const std::pair<const char*, bool> cases[] = {
        {"a.wav", true}, {"la.wav", true}, {"b.wav", false}, {"alias.wav", false}, {"hb.wav", false}};
    for (const auto& [name, own] : cases) {
        SCOPED_TRACE(name);
        alerts.clear();
        const auto before = everything();
        typed = QString::fromUtf8(name);

        first->perform(E::saveSelection);

        EXPECT_EQ(alerts, std::vector<std::string>{own ? openHere(name) : openElsewhere(name)});
        EXPECT_EQ(everything(), before);
        EXPECT_TRUE(fs::is_symlink(folder.path("la.wav")) && fs::is_symlink(folder.path("alias.wav")));
    }
    EXPECT_EQ(first->model().frameCount(), 4410);
    EXPECT_FALSE(first->isDocumentEdited());

    // A file no window holds is written.
    alerts.clear();
    typed = QStringLiteral("c.wav");
    first->perform(E::saveSelection);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(AudioDocument::readContents(folder.path("c.wav")).buffer.frameCount(), 1000);
}

TEST_F(OpenFileTargets, SaveSelectionRefusesInThePanelBeforeItAsksAboutReplacing)
{
    first->model().select({0, 1000});
    std::vector<QString> panelQuestions;
    bool acceptedFirstTime = true;
    const DialogRunner answerAlerts = first->runDialog;
    first->runDialog = [&](QDialog& dialog) {
        if (qobject_cast<QMessageBox*>(&dialog))
            return answerAlerts(dialog);
        acceptedFirstTime = acceptThroughSaveButton(static_cast<QFileDialog&>(dialog), "alias.wav", panelQuestions);
        return int(QDialog::Rejected); // then the person cancels the panel
    };
    const auto before = everything();

    first->perform(E::saveSelection);

    EXPECT_EQ(alerts, std::vector<std::string>{openElsewhere("alias.wav")});
    EXPECT_TRUE(panelQuestions.empty()) << panelQuestions.front().toStdString();
    EXPECT_FALSE(acceptedFirstTime) << "the panel closed on a file it may not choose";
    EXPECT_EQ(everything(), before);
}

TEST_F(OpenFileTargets, SaveAsThroughALinkToAnotherWindowsFileIsRefused)
{
    const auto before = everything();
    first->model().select({0, 100});
    first->model().silence();
    typed = QStringLiteral("alias.wav");

    first->perform(E::saveAs);

    EXPECT_EQ(alerts, std::vector<std::string>{openElsewhere("alias.wav")});
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(fs::is_symlink(folder.path("alias.wav")));
    EXPECT_EQ(first->fileURL(), a);
    EXPECT_TRUE(first->isDocumentEdited());
}

TEST_F(OpenFileTargets, SlicesAreNotWrittenOverOrTrashedWhenOpenInAWindow)
{
    // The slices of a.wav go to a.slices/a-01.wav, a-02.wav, ...: earlier
    // slices there are moved to the Trash (once the person agrees), and the
    // new ones written.
    fs::create_directory(folder.path("a.slices"));
    const fs::path sliceOne = folder.writeWav("a.slices/a-01.wav", rampBuffer(300, 1, 44100));
    const fs::path sliceNine = folder.writeWav("a.slices/a-09.wav", rampBuffer(300, 1, 44100));
    first->model().sliceMode.set(AudioEditorSlicer::Mode::grid);
    first->model().toggleSlicer();
    first->model().sliceDivisions.set(4);
    first->model().slicesName.set("a");
    ASSERT_TRUE(first->isEnabled(E::saveSlices));
    ASSERT_EQ(first->model().slices.peek().size(), 4u);
    button = QStringLiteral("Replace");

    enum class Held { inItsOwnWindow, linkToTheDocumentsFile, hardLinkToTheOtherWindowsFile };
    struct Case {
        const char* name;
        Held held;
    };
    // One the export writes over, one it would move to the Trash, the
    // document's own file reached through a link among the slices, and the
    // other window's file through a hard link: one file by its device and
    // inode, whatever its names.
    for (const Case& c : {Case{"a-01.wav", Held::inItsOwnWindow}, Case{"a-09.wav", Held::inItsOwnWindow},
                          Case{"a-02.wav", Held::linkToTheDocumentsFile},
                          Case{"a-03.wav", Held::hardLinkToTheOtherWindowsFile}}) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder.path("a.slices") / c.name;
        if (c.held == Held::linkToTheDocumentsFile)
            fs::create_symlink("../a.wav", file);
        if (c.held == Held::hardLinkToTheOtherWindowsFile)
            fs::create_hard_link(b, file);
        const auto held = c.held == Held::inItsOwnWindow ? open(file) : nullptr;
        ASSERT_TRUE(c.held != Held::inItsOwnWindow || held);
        alerts.clear();
        const auto before = everything();

        first->perform(E::saveSlices);

        EXPECT_EQ(alerts, std::vector<std::string>{
                              c.held == Held::linkToTheDocumentsFile ? openHere(c.name) : openElsewhere(c.name)});
        EXPECT_EQ(everything(), before);
        EXPECT_FALSE(first->model().slicerNotice.peek());
        if (held)
            controller.closeDocument(*held);
        else
            fs::remove(file);
    }

    // With none of them open, the export goes ahead.
    alerts.clear();
    first->perform(E::saveSlices);
    EXPECT_TRUE(first->model().slicerNotice.peek());
    EXPECT_FALSE(fs::exists(sliceNine));
}

} // namespace
} // namespace zorv
