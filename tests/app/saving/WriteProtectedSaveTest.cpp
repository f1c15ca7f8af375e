// A file the person may not write (their own, in their own folder, marked
// read-only) is not replaced by any writing command: nothing is written, an
// alert names the file, and the document stays as it was. The same holds when
// the tests run as root, who could write it anyway.
#include "app/document/DocumentTestSupport.h"

#include "app/saving/SavePanelFields.h"
#include "app/saving/SliceExporter.h"
#include "support/AlertAnswers.h"
#include "support/FileModes.h"
#include "support/Fixtures.h"
#include "support/FileAccess.h"
#include "support/SharedFolders.h"
#include "support/TestFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zorv {
namespace {

using namespace test;
namespace fs = std::filesystem;
using E = EditorCommand;

using Alert = test::AskedAlert;

// A document in its window over a copy of `fixture` named `name`; its
// alerts are recorded and answered with OK (any other button stays
// unpressed), its file panels answered with `chosenName` (none: cancelled).
struct Protected {
    Protected(const std::string& fixture, const std::string& name)
        : file(folder.path(name))
    {
        fs::copy_file(fixturePath(fixture), file);
        document = AudioDocument::create(player, folder.defaults());
        document->read(file);
        document->makeWindowControllers(windows.factory());
        windows.last->parent = &shown;
        document->runDialog = [this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                alerts.push_back(test::readAlert(*box));
                return 0;
            }
            if (chosenName.isEmpty())
                return int(QDialog::Rejected);
            SavePanelFields::setName(static_cast<QFileDialog&>(dialog), chosenName);
            return int(QDialog::Accepted);
        };
    }
    // A copy of the fixture, write-protected, as `name`.
    fs::path lockedCopy(const std::string& fixture, const std::string& name) const
    {
        const fs::path copy = folder.path(name);
        fs::copy_file(fixturePath(fixture), copy);
        fs::permissions(copy, fs::perms(0444));
        return copy;
    }
    // The alert that refuses `protectedFile`.
    Alert refusal(const fs::path& protectedFile) const
    {
        return {QStringLiteral("“%1” is write-protected.").arg(QString::fromStdString(protectedFile.filename().string())),
                QString::fromStdString("cannot replace " + protectedFile.string() + ": " + std::strerror(EACCES)), {}};
    }
    // What a save left beside the files.
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(folder.path("")))
            if (entry.path().filename().string().starts_with("."))
                found.push_back(entry.path().string());
        return found;
    }

    RecordingPlayer player;
    TestFolder folder;
    FakeWindows windows;
    QWidget shown;
    fs::path file;
    std::shared_ptr<AudioDocument> document;
    std::vector<Alert> alerts;
    QString chosenName;
};

void expectAlerts(const std::vector<Alert>& shown, const std::vector<Alert>& expected)
{
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].text, expected[i].text);
        EXPECT_EQ(shown[i].detail, expected[i].detail);
    }
}

struct Format {
    const char* fixture;
    const char* extension;
};

const Format kFormats[] = {
    {"sox-noise-24bit-stereo.wav", "wav"},
    {"flac-24bit-stereo.flac", "flac"},
};

TEST(WriteProtectedSave, SaveAndSaveAsOverItRefuseAndSaveAsUnderAnotherNameWrites)
{
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.extension);
        const std::string ext = format.extension;
        Protected p(format.fixture, "take." + ext);
        fs::permissions(p.file, fs::perms(0444));
        const std::string original = readFile(p.file);
        p.document->model().select({0, 100});
        p.document->model().silence();

        p.document->perform(E::save);

        expectAlerts(p.alerts, {p.refusal(p.file)});
        EXPECT_EQ(readFile(p.file), original);
        EXPECT_EQ(modeOf(p.file), 0444u);
        EXPECT_TRUE(p.document->isDocumentEdited());
        EXPECT_TRUE(p.leftovers().empty());

        // Save As onto another write-protected file.
        const fs::path locked = p.lockedCopy(format.fixture, "locked." + ext);
        const std::string lockedBytes = readFile(locked);
        p.chosenName = QString::fromStdString(locked.filename().string());
        p.document->perform(E::saveAs);
        expectAlerts(p.alerts, {p.refusal(p.file), p.refusal(locked)});
        EXPECT_EQ(readFile(locked), lockedBytes);
        EXPECT_EQ(p.document->fileURL(), p.file);
        EXPECT_TRUE(p.document->isDocumentEdited());

        // Save As under a new name.
        p.chosenName = QString::fromStdString("copy." + ext);
        p.document->perform(E::saveAs);
        EXPECT_EQ(p.alerts.size(), 2u);
        EXPECT_EQ(p.document->fileURL(), p.folder.path("copy." + ext));
        EXPECT_FALSE(p.document->isDocumentEdited());
        EXPECT_EQ(AudioDocument::readContents(p.folder.path("copy." + ext)).buffer, p.document->model().buffer.peek());
        EXPECT_EQ(readFile(p.file), original);
        EXPECT_TRUE(p.leftovers().empty());
    }
}

TEST(WriteProtectedSave, SaveSelectionOverItRefuses)
{
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.extension);
        Protected p(format.fixture, std::string("take.") + format.extension);
        const fs::path locked = p.lockedCopy(format.fixture, std::string("clip.") + format.extension);
        const std::string lockedBytes = readFile(locked);
        p.document->model().select({100, 600});
        p.chosenName = QString::fromStdString(locked.filename().string());

        p.document->perform(E::saveSelection);

        expectAlerts(p.alerts, {p.refusal(locked)});
        EXPECT_EQ(readFile(locked), lockedBytes);
        EXPECT_EQ(modeOf(locked), 0444u);
        EXPECT_TRUE(p.leftovers().empty());
    }
}

// What a panel is answered with, made in the document's folder: a file that
// will not be written, the alert that refuses it, and its bytes (through
// any link) to be left as they are.
struct Unwritable {
    fs::path chosen;
    QString refusal;
    fs::path bytesAt;
};

// The person's own file, marked read-only.
std::optional<Unwritable> writeProtectedFile(Protected& p)
{
    const fs::path locked = p.lockedCopy("sox-noise-24bit-stereo.wav", "locked.wav");
    return Unwritable{locked, p.refusal(locked).text, locked};
}

// Another user's link in a sticky folder anybody may write in (the
// document's), to a file of the person's. Nothing where this process may
// not give a link to another user.
std::optional<Unwritable> anotherUsersLink(Protected& p)
{
    const fs::path precious = p.folder.path("precious.wav");
    fs::copy_file(fixturePath("sox-sine-16bit-mono.wav"), precious);
    const fs::path link = p.folder.path("out.wav");
    fs::create_symlink(precious, link);
    if (!makeFolderOf(p.folder.path(""), firstOtherUser) || !giveLink(link, secondOtherUser))
        return std::nullopt;
    return Unwritable{link, QStringLiteral("The link “out.wav” was not followed."), precious};
}

// Every alert of a document in the order shown, the panel's own question
// about replacing a file too (answered Yes), with its panels answered with
// the name of `chosen`.
struct ShownInOrder {
    ShownInOrder(Protected& p, const fs::path& chosen)
    {
        p.document->runDialog = [this, chosen](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                record(test::readAlert(*box));
                return 0;
            }
            auto& panel = static_cast<QFileDialog&>(dialog);
            SavePanelFields::setName(panel, QString::fromStdString(chosen.filename().string()));
            QTimer::singleShot(0, &panel, [this] {
                if (auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    record(test::readAlert(*question));
                    question->button(QMessageBox::Yes)->click();
                }
            });
            QMetaObject::invokeMethod(&panel, "accept", Qt::DirectConnection);
            panelAccepted = panel.result() == QDialog::Accepted;
            return panel.result();
        };
    }

    void record(const test::AskedAlert& alert)
    {
        alerts.push_back(alert.text.toStdString());
        details.push_back(alert.detail.toStdString());
    }

    std::vector<std::string> alerts;
    std::vector<std::string> details;
    bool panelAccepted = false;
};

// Chosen in the panel, a file that will not be written is refused at once,
// before the panel asks whether to replace it: nobody is asked to agree to a
// write that cannot happen. The panel stays open for another name.
TEST(WriteProtectedSave, SaveAsAndSaveSelectionRefuseItBeforeAskingToReplaceIt)
{
    const std::pair<const char*, std::optional<Unwritable> (*)(Protected&)> kinds[] = {
        {"a write-protected file", writeProtectedFile},
        {"another user's link in a shared folder", anotherUsersLink},
    };
    for (const auto& [kind, make] : kinds) {
        for (const E command : {E::saveAs, E::saveSelection}) {
            SCOPED_TRACE(std::string(kind) + (command == E::saveAs ? ", Save As" : ", Save Selection"));
            Protected p("sox-noise-24bit-stereo.wav", "take.wav");
            const std::optional<Unwritable> target = make(p);
            if (!target)
                GTEST_SKIP() << needsChownToMakeOtherUsersLinks << ": " << std::strerror(errno);
            const std::string bytes = readFile(target->bytesAt);
            ShownInOrder shown(p, target->chosen);
            p.document->model().select({100, 600});
            p.document->model().silence();

            p.document->perform(command);

            EXPECT_EQ(shown.alerts, std::vector<std::string>{target->refusal.toStdString()});
            EXPECT_FALSE(shown.panelAccepted);
            EXPECT_TRUE(readFile(target->bytesAt) == bytes) << "written";
            EXPECT_EQ(p.document->fileURL(), p.file);
            EXPECT_TRUE(p.leftovers().empty());
        }
    }
}

// In a folder a group shares, a member chooses another member's file that
// the group may write but that could not stay its owner's: as the new file
// would be the chooser's, its owner would lose rights. Refused in the panel
// as it is chosen, before the panel asks whether to replace it, saying
// what could not be kept; nothing is written.
TEST(RefusedBeforeAsking, AnotherPersonsFileThatCouldNotStayTheirsIsRefusedBeforeAskingToReplaceIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: only root gives files to other users and acts as them";
    const Saver member = ordinarySaver();
    for (const E command : {E::saveAs, E::saveSelection}) {
        SCOPED_TRACE(command == E::saveAs ? "Save As" : "Save Selection");
        Protected p("sox-noise-24bit-stereo.wav", "take.wav");
        ASSERT_EQ(::chown(p.folder.path("").c_str(), 0, member.member), 0) << std::strerror(errno);
        ASSERT_EQ(::chmod(p.folder.path("").c_str(), 02775), 0);
        const fs::path theirs = p.folder.path("theirs.wav");
        fs::copy_file(fixturePath("sox-sine-16bit-mono.wav"), theirs);
        ASSERT_EQ(::chown(theirs.c_str(), firstOtherUser, member.member), 0) << std::strerror(errno);
        ASSERT_EQ(::chmod(theirs.c_str(), 0664), 0);
        const std::string bytes = readFile(theirs);
        ShownInOrder shown(p, theirs);
        p.document->model().select({100, 600});
        p.document->model().silence();
        {
            const ActingAs acting(member);
            ASSERT_TRUE(acting.ok());
            p.document->perform(command);
        }

        // The owner has no account, so no group of theirs lets them write
        // it once it is the member's.
        EXPECT_EQ(shown.alerts, std::vector<std::string>{"“theirs.wav” cannot be saved without changing who may use it."});
        EXPECT_EQ(shown.details, std::vector<std::string>{"Nothing was written. Save it under another name.\ncannot replace "
            + theirs.string() + ": cannot keep its owner 61001, and making it yours would leave 61001 unable to write it"});
        EXPECT_FALSE(shown.panelAccepted);
        EXPECT_TRUE(readFile(theirs) == bytes) << "written";
        struct stat info {};
        ASSERT_EQ(::stat(theirs.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, firstOtherUser);
        EXPECT_EQ(p.document->fileURL(), p.file);
        EXPECT_TRUE(p.leftovers().empty());
    }
}

// A person may write the document's file but may not create files in its
// folder, or may not even enter the folder: a save makes a new file there
// that takes the file's place, so nothing can be saved there. Save and Save
// As over the file say so before any question, naming the folder and what
// to do instead, and write nothing.
TEST(RefusedBeforeAsking, AFolderThatLetsNobodyCreateFilesIsNamedBeforeAnyQuestion)
{
    struct Case {
        const char* name;
        mode_t folderMode;
        std::string alert; // after "The folder “<name>” "
        std::string detail;
    };
    const std::string inPlace = "Zorv Audio Editor saves a file as a new one made beside it that then takes its place, "
                                "never by writing into the file in place, so nothing can be saved there. Use Save As "
                                "to save it in another folder.";
    const Case cases[] = {
        {"a folder you may not create files in", 0555, "does not let you create files in it.", inPlace},
        // Reading it is no help: it cannot be entered, as ls and a file
        // manager tell.
        {"a folder you may not enter", 0666, "cannot be entered.",
            "You have no permission to open it, so nothing can be saved in it. Use Save As to save it in another "
            "folder."},
    };
    const Saver person = ordinarySaver();
    for (const Case& c : cases) {
        for (const E command : {E::save, E::saveAs}) {
            SCOPED_TRACE(std::string(c.name) + (command == E::save ? ", Save" : ", Save As"));
            Protected p("sox-noise-24bit-stereo.wav", "take.wav");
            const fs::path folder = p.file.parent_path();
            ASSERT_EQ(::chmod(p.file.c_str(), 0666), 0);
            const std::string bytes = readFile(p.file);
            ShownInOrder shown(p, p.file);
            p.document->model().select({100, 600});
            p.document->model().silence();
            ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
            {
                const ActingAs acting(person);
                ASSERT_TRUE(acting.ok());
                p.document->perform(command);
            }
            ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);

            // The reason once: in the message, not again in the detail.
            EXPECT_EQ(shown.alerts, std::vector<std::string>{"The folder “" + folder.filename().string() + "” " + c.alert});
            EXPECT_EQ(shown.details, std::vector<std::string>{c.detail});
            EXPECT_FALSE(shown.panelAccepted);
            EXPECT_TRUE(readFile(p.file) == bytes) << "written";
            EXPECT_TRUE(p.document->isDocumentEdited());
            EXPECT_TRUE(p.leftovers().empty());
        }
    }
}

// A slice file of an earlier export the person marked read-only: the export
// stops before it asks about replacing, and every earlier file stays.
TEST(WriteProtectedSave, ASliceExportThatWouldReplaceOneRefuses)
{
    Protected p("sox-noise-24bit-stereo.wav", "Drums.wav");
    AudioEditorModel& model = p.document->model();
    model.sliceMode.set(AudioEditorSlicer::Mode::grid);
    model.toggleSlicer();
    model.slicesName.set("Kick");
    const int64_t count = int64_t(model.slices.peek().size());
    ASSERT_GT(count, 1);
    const fs::path folder = p.folder.path("Drums.slices");
    fs::create_directory(folder);
    const fs::path first = folder / (SliceExporter::sliceFileStem("Kick", 0, count) + ".wav");
    const fs::path second = folder / (SliceExporter::sliceFileStem("Kick", 1, count) + ".wav");
    fs::copy_file(fixturePath("sox-sine-16bit-mono.wav"), first);
    fs::copy_file(fixturePath("sox-sine-16bit-mono.wav"), second);
    fs::permissions(second, fs::perms(0444));
    const std::string earlier = readFile(first);

    p.document->perform(E::saveSlices);

    expectAlerts(p.alerts, {p.refusal(second)});
    EXPECT_EQ(readFile(first), earlier);
    EXPECT_EQ(readFile(second), earlier);
    EXPECT_EQ(modeOf(second), 0444u);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{first.filename().string(), second.filename().string()}));
    EXPECT_FALSE(model.slicerNotice.peek());
}

// In a sticky folder that anybody may write in, another user left a link
// named like the file the person saves to, pointing at a file of theirs:
// Save As and Save Selection refuse, naming the link, and write nothing.
TEST(WriteProtectedSave, AnotherUsersLinkInASharedFolderIsNotFollowed)
{
    Protected p("sox-noise-24bit-stereo.wav", "take.wav");
    const fs::path precious = p.folder.path("precious.wav");
    fs::copy_file(fixturePath("sox-sine-16bit-mono.wav"), precious);
    const std::string preciousBytes = readFile(precious);
    const fs::path link = p.folder.path("out.wav");
    fs::create_symlink(precious, link);
    if (!makeFolderOf(p.folder.path(""), firstOtherUser) || !giveLink(link, secondOtherUser))
        GTEST_SKIP() << needsChownToMakeOtherUsersLinks << ": " << std::strerror(errno);
    const Alert refusal {QStringLiteral("The link “out.wav” was not followed."),
        QString::fromStdString("It belongs to another user, in a folder that anybody may write in; the system does not "
                               "follow such a link for you, and nothing was written.\ncannot follow the link "
                               + link.string() + ": " + std::strerror(EACCES)), {}};
    p.chosenName = "out.wav";
    p.document->model().select({100, 600});

    p.document->perform(E::saveAs);
    p.document->perform(E::saveSelection);

    expectAlerts(p.alerts, {refusal, refusal});
    EXPECT_TRUE(readFile(precious) == preciousBytes) << "the linked file was written";
    EXPECT_EQ(fs::read_symlink(link), precious);
    EXPECT_EQ(p.document->fileURL(), p.file);
    EXPECT_TRUE(p.leftovers().empty());
}

// The document's file gone from a sticky folder anybody may write in, and
// another user's link put at its name, to a file of the person's: Save
// refuses the link at once, before it asks whether to save over what
// "another application" put there.
TEST(WriteProtectedSave, SaveThroughAnotherUsersLinkInPlaceOfTheFileRefusesBeforeAsking)
{
    Protected p("sox-noise-24bit-stereo.wav", "take.wav");
    const fs::path precious = p.folder.path("precious.wav");
    fs::copy_file(fixturePath("sox-sine-16bit-mono.wav"), precious);
    const std::string preciousBytes = readFile(precious);
    fs::remove(p.file);
    fs::create_symlink(precious, p.file);
    if (!makeFolderOf(p.folder.path(""), firstOtherUser) || !giveLink(p.file, secondOtherUser))
        GTEST_SKIP() << needsChownToMakeOtherUsersLinks << ": " << std::strerror(errno);
    p.document->model().select({100, 600});
    p.document->model().silence();

    p.document->perform(E::save);

    ASSERT_EQ(p.alerts.size(), 1u);
    EXPECT_EQ(p.alerts[0].text.toStdString(), "The link “take.wav” was not followed.");
    EXPECT_TRUE(readFile(precious) == preciousBytes) << "the linked file was written";
    EXPECT_TRUE(fs::is_symlink(p.file));
    EXPECT_TRUE(p.document->isDocumentEdited());
    EXPECT_TRUE(p.leftovers().empty());
}

} // namespace
} // namespace zorv
