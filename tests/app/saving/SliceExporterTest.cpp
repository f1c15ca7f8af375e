#include "SaveTestFiles.h"
#include "support/WriteFailures.h"

#include "app/saving/FolderBookmarks.h"
#include "app/saving/SavePanelFields.h"
#include "app/saving/SliceExporter.h"
#include "app/saving/SliceStaging.h"
#include "dsp/ops/AudioEditorOps.h"
#include "platform/defaults/UserDefaults.h"
#include "support/AlertAnswers.h"
#include "support/FatStick.h"
#include "support/FileAccess.h"
#include "support/FileModes.h"
#include "support/HangGuard.h"
#include "support/Fixtures.h"
#include "support/InChildProcess.h"
#include "support/KilledWriter.h"
#include "support/SharedFolders.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <functional>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv {
namespace {

using namespace test;
namespace fs = std::filesystem;

// A document "Drums.wav" (the 24-bit test WAV) in a folder of its own, with
// a Trash in a home folder of its own.
struct SliceDocument {
    TempFolder home;
    TempFolder folder;
    ScopedEnvironment homeVariable{"HOME", home.path().string()};
    ScopedEnvironment dataVariable{"XDG_DATA_HOME", (home.path() / ".local" / "share").string()};
    platform::UserDefaults defaults{home / "defaults.json"};
    QWidget window;
    fs::path file = folder / "Drums.wav";
    AudioFileContents contents;
    AudioEditorBuffer buffer;

    explicit SliceDocument(const ByteString& bytes = cueSmplListWav())
    {
        writeFile(file, bytes);
        contents = readContents(file);
        buffer = contents.buffer;
        contents.buffer = AudioEditorBuffer();
    }

    fs::path trash() const { return home.path() / ".local/share/Trash"; }
    fs::path trashed(const std::string& name) const { return trash() / "files" / name; }
    fs::path slicesFolder() const { return file.parent_path() / "Drums.slices"; }

    // Everything in the Trash: its files and their information files.
    std::vector<fs::path> inTrash() const
    {
        std::vector<fs::path> all = folderEntries(trash() / "files");
        for (const fs::path& info : folderEntries(trash() / "info"))
            all.push_back(info);
        return all;
    }

    // Earlier slices "Kick-01.wav" ... in the slices folder, holding "old 1" ...
    std::vector<fs::path> writeEarlierSlices(int count) const
    {
        std::vector<fs::path> names;
        fs::create_directories(slicesFolder());
        for (int i = 1; i <= count; ++i) {
            names.push_back(SliceExporter::sliceFileStem("Kick", i - 1, count) + ".wav");
            writeFile(slicesFolder() / names.back(), text("old " + std::to_string(i)));
        }
        return names;
    }

    // The earlier slices are all in their place, as they were, and nothing else is.
    void expectEarlierSlices(const std::vector<fs::path>& names) const
    {
        EXPECT_EQ(folderEntries(slicesFolder()), names);
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(readBytes(slicesFolder() / names[i]), text("old " + std::to_string(i + 1))) << names[i];
    }

    SliceExporter::Export request(std::vector<FrameRange> slices, std::string name)
    {
        SliceExporter::Export e;
        e.window = &window;
        e.file = file;
        e.fileStem = file.stem().string();
        e.contents = contents;
        e.slices = std::move(slices);
        e.name = std::move(name);
        e.audio = [this] { return SliceExporter::SliceAudio{buffer, 0, 0}; };
        e.confirmEq = [] { return true; };
        e.confirmReplace = [](const fs::path&, const std::vector<fs::path>&) { return true; };
        e.defaults = &defaults;
        e.run = [](QDialog&) {
            ADD_FAILURE() << "a dialog was shown";
            return int(QDialog::Rejected);
        };
        return e;
    }
};

// The dialogs an export showed: the texts of its alerts and their details,
// and how many other dialogs (folder panels) it showed.
struct ShownDialogs {
    std::vector<std::string> alerts;
    std::vector<std::string> details;
    int panels = 0;

    DialogRunner runner()
    {
        return [this](QDialog& dialog) {
            if (const auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                const test::AskedAlert alert = test::readAlert(*box);
                alerts.push_back(alert.text.toStdString());
                details.push_back(alert.detail.toStdString());
            } else {
                ++panels;
            }
            return int(QDialog::Rejected);
        };
    }
};

// Makes a file append-only for its lifetime: it cannot be renamed or
// removed, by root neither. whyNot() tells why it could not be made so
// (only root may, on a file system that keeps the flag).
class AppendOnly {
public:
    explicit AppendOnly(fs::path file) : file_(std::move(file)) { set_ = change(true); }
    ~AppendOnly()
    {
        if (set_)
            change(false);
    }
    AppendOnly(const AppendOnly&) = delete;
    AppendOnly& operator=(const AppendOnly&) = delete;

    std::optional<std::string> whyNot() const
    {
        if (set_)
            return std::nullopt;
        return "cannot make " + file_.string() + " append-only (root only, where the file system keeps the flag)";
    }

private:
    bool change(bool on) const
    {
        const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            ::close(fd);
        return done;
    }

    fs::path file_;
    bool set_ = false;
};

// Runs `hook` with the name each slice has just taken, while this lives.
class AfterPlacing {
public:
    explicit AfterPlacing(std::function<void(const std::string&)> hook)
    {
        SliceStaging::afterPlacing = std::move(hook);
    }
    ~AfterPlacing() { SliceStaging::afterPlacing = nullptr; }
    AfterPlacing(const AfterPlacing&) = delete;
    AfterPlacing& operator=(const AfterPlacing&) = delete;
};

std::vector<FrameRange> evenSlices(int64_t count, int64_t frames)
{
    std::vector<FrameRange> slices;
    for (int64_t i = 0; i < count; ++i)
        slices.push_back({i * frames / count, (i + 1) * frames / count});
    return slices;
}

TEST(SliceExporter, SliceFileNames)
{
    struct Case {
        const char* name;
        int64_t count, index;
        const char* expected;
    };
    const Case cases[] = {
        {"Kick", 5, 0, "Kick-01"},
        {"Kick", 12, 11, "Kick-12"},
        {"Kick", 9, 8, "Kick-09"},
        {"Kick", 10, 9, "Kick-10"},
        {"Kick", 100, 6, "Kick-007"},
        {"Kick", 100, 99, "Kick-100"},
        {"Loops/Take: 2", 3, 2, "Loops-Take- 2-03"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SliceExporter::sliceFileStem(c.name, c.index, c.count), c.expected) << c.name << " " << c.index;
}

TEST(SliceExporter, TwelveSlicesReplaceOnlyTheEarlierAudioFiles)
{
    SliceDocument s;
    const fs::path slicesFolder = s.folder / "Drums.slices";
    fs::create_directory(slicesFolder);
    for (const char* name : {"Kick-01.wav", "old take.wav", "loop.AIF", "notes.txt"})
        writeFile(slicesFolder / name, text(name));

    std::vector<fs::path> offered;
    auto request = s.request(evenSlices(12, wavFrames), "Kick");
    request.confirmReplace = [&](const fs::path& folder, const std::vector<fs::path>& files) {
        EXPECT_EQ(folder, slicesFolder);
        offered = files;
        return true;
    };
    request.audio = [&] { return SliceExporter::SliceAudio{s.buffer, 30, 1000}; };
    const auto notice = SliceExporter::run(request);

    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, "Saved 12 slices to “Drums.slices”");
    EXPECT_EQ(notice->folder, slicesFolder);
    EXPECT_EQ(offered, (std::vector<fs::path>{slicesFolder / "Kick-01.wav", slicesFolder / "loop.AIF",
                           slicesFolder / "old take.wav"}));
    // Earlier audio files went to the Trash (the old Kick-01 too); the text file stayed.
    for (const char* name : {"Kick-01.wav", "old take.wav", "loop.AIF"})
        EXPECT_EQ(readBytes(s.trashed(name)), text(name)) << name;
    EXPECT_EQ(readBytes(slicesFolder / "notes.txt"), text("notes.txt"));
    EXPECT_FALSE(fs::exists(slicesFolder / "old take.wav"));

    const auto slices = evenSlices(12, wavFrames);
    for (size_t i = 0; i < slices.size(); ++i) {
        const fs::path file = slicesFolder / SliceExporter::sliceFileStem("Kick", int64_t(i), 12);
        SCOPED_TRACE(file.string());
        const AudioFileContents written = readContents(file.string() + ".wav");
        EXPECT_EQ(written.format.encoding, s.contents.format.encoding);
        // Cut and faded (a fade-out longer than the slice covers all of it).
        const AudioEditorBuffer expected = AudioEditorOps::sliceFaded(AudioEditorOps::slice(s.buffer, slices[i]), 30, 1000);
        ASSERT_EQ(written.buffer.sampleCount(), expected.sampleCount());
        for (int64_t k = 0; k < expected.sampleCount(); ++k)
            ASSERT_NEAR(written.buffer.samples()[size_t(k)], expected.samples()[size_t(k)], 1.0 / (1 << 23)) << k;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(slicesFolder), fs::directory_iterator()), 13);
}

TEST(SliceExporter, TheReplaceQuestionCountsTheFilesAndItsCancelWritesNothing)
{
    for (int64_t count : {1, 3}) {
        QWidget window;
        QString text, informative;
        const bool replace = SliceExporter::askToReplace(&window, "/x/Drums.slices", count, [&](QDialog& dialog) {
            const test::AskedAlert alert = test::answerAlert(static_cast<QMessageBox&>(dialog), "Cancel");
            text = alert.text;
            informative = alert.detail;
            return 0;
        });
        EXPECT_FALSE(replace);
        EXPECT_EQ(text, "Replace the slices in “Drums.slices”?");
        EXPECT_EQ(informative, count == 1 ? "The folder already holds 1 audio file. They will be moved to the Trash."
                                          : "The folder already holds 3 audio files. They will be moved to the Trash.");
    }

    SliceDocument s;
    const fs::path slicesFolder = s.folder / "Drums.slices";
    fs::create_directory(slicesFolder);
    writeFile(slicesFolder / "Kick-01.wav", text("old"));
    auto request = s.request(evenSlices(2, wavFrames), "Kick");
    request.confirmReplace = [](const fs::path&, const std::vector<fs::path>&) { return false; };
    EXPECT_FALSE(SliceExporter::run(request));
    EXPECT_EQ(readBytes(slicesFolder / "Kick-01.wav"), text("old"));
    EXPECT_FALSE(fs::exists(slicesFolder / "Kick-02.wav"));
}

TEST(SliceExporter, SliceFilesTakeTheDocumentsExtensionOrWav)
{
    struct Case {
        const char* fixture;
        const char* fileName;
        const char* sliceName;
        const char* typeName;
    };
    const Case cases[] = {
        {"lame-128k-stereo.mp3", "Live.mp3", "Live-01.wav", "WAV"},
        {"flac-16bit-stereo-tagged.flac", "Kit.flac", "Kit-01.flac", "FLAC"},
        {"sox-sine-16bit-mono.wav", "Drums.WAV", "Drums-01.WAV", "WAV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        SliceDocument s;
        fs::remove(s.file);
        s.file = s.folder / c.fileName;
        fs::copy_file(fixturePath(c.fixture), s.file);
        s.contents = readContents(s.file);
        s.buffer = s.contents.buffer;
        const auto notice = SliceExporter::run(s.request({{0, 500}}, s.file.stem().string()));
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->text, "Saved 1 slice to “" + s.file.stem().string() + ".slices”");
        const AudioFileContents written = readContents(s.folder / (s.file.stem().string() + ".slices") / c.sliceName);
        EXPECT_EQ(written.format.typeName, c.typeName);
        EXPECT_EQ(written.buffer.frameCount(), 500);
    }
}

// Slice files are new files in the slices folder: each gets what touch gets
// there, the default ACL of the document's folder (which the slices folder
// takes on), not the umask's mode. Through the own and the platform writer.
TEST(SliceExporter, SliceFilesGetWhatTouchGetsInTheSlicesFolder)
{
    const ScopedUmask umask(022);
    for (const auto& [fixture, fileName] : {std::pair{"sox-sine-16bit-mono.wav", "Drums.wav"},
             std::pair{"flac-16bit-stereo-tagged.flac", "Kit.flac"}}) {
        SCOPED_TRACE(fileName);
        SliceDocument s;
        if (const auto why = whyNoAcls(s.folder.path()))
            GTEST_SKIP() << *why;
        fs::remove(s.file);
        s.file = s.folder / fileName;
        fs::copy_file(fixturePath(fixture), s.file);
        s.contents = readContents(s.file);
        s.buffer = s.contents.buffer;
        ASSERT_TRUE(outputOf({"setfacl", "-d", "-m", "u::rwx,g::-,o::-", s.folder.path().string()}));

        ASSERT_TRUE(SliceExporter::run(s.request(evenSlices(2, 1000), s.file.stem().string())));

        const fs::path slices = s.folder / (s.file.stem().string() + ".slices");
        const fs::path touched = slices / "touched";
        ASSERT_TRUE(outputOf({"touch", touched.string()}));
        EXPECT_EQ(modeOf(touched), 0600u) << "touch itself";
        for (const std::string slice : {"-01", "-02"}) {
            const fs::path file = slices / (s.file.stem().string() + slice + s.file.extension().string());
            EXPECT_EQ(modeOf(file), modeOf(touched)) << file;
            EXPECT_EQ(aclOf(file), aclOf(touched)) << file;
        }
    }
}

// In a shared folder whose new files go to its group (set-group-ID), slice
// files get that group and the mode, as a file touch makes there does.
TEST(SliceExporter, SliceFilesInASetGroupIdFolderGetItsGroupAsTouchedFilesDo)
{
    const Saver user = ordinarySaver();
    if (::geteuid() != 0 && user.member == user.primary)
        GTEST_SKIP() << "the test user belongs to no group besides its own";
    const ScopedUmask umask(002);
    SliceDocument s;
    ASSERT_EQ(::chown(s.folder.path().c_str(), uid_t(-1), user.member), 0) << std::strerror(errno);
    ASSERT_EQ(::chmod(s.folder.path().c_str(), 02775), 0);

    ASSERT_TRUE(SliceExporter::run(s.request(evenSlices(2, 1000), "Drums")));

    const fs::path touched = s.slicesFolder() / "touched";
    ASSERT_TRUE(outputOf({"touch", touched.string()}));
    struct stat expected {};
    ASSERT_EQ(::stat(touched.c_str(), &expected), 0);
    ASSERT_EQ(expected.st_gid, user.member) << "touch itself";
    for (const std::string slice : {"-01", "-02"}) {
        const fs::path file = s.slicesFolder() / ("Drums" + slice + ".wav");
        struct stat made {};
        ASSERT_EQ(::stat(file.c_str(), &made), 0) << file;
        EXPECT_EQ(made.st_gid, expected.st_gid) << file;
        EXPECT_EQ(modeOf(file), modeOf(touched)) << file;
    }
}

// An earlier slice is moved to the Trash, not written over: one of the
// exporter's own in a group they are no longer in, which a new version could
// not keep as it was, does not stop the export, which puts a new file in its
// place.
TEST(SliceExporter, AnEarlierSliceOfTheExportersOwnMakesWayThoughItsGroupCouldNotStay)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: only root gives files to other users and acts as them";
    const Saver colleague = ordinarySaver();
    inChildProcess([&] {
        SliceDocument s;
        const std::vector<fs::path> earlier = s.writeEarlierSlices(1);
        // Their own, in a group they are not in, whose members may read it.
        const fs::path own = s.slicesFolder() / earlier.front();
        ASSERT_EQ(::chown(own.c_str(), colleague.uid, 65534), 0) << std::strerror(errno);
        ASSERT_EQ(::chmod(own.c_str(), 0640), 0);
        for (const fs::path& mine : {s.home.path(), s.folder.path(), s.slicesFolder()})
            ASSERT_EQ(::chown(mine.c_str(), colleague.uid, colleague.primary), 0) << mine;
        // Every thread of this process, the long work's too, acts as the colleague.
        const gid_t groups[] = {colleague.primary, colleague.member};
        ASSERT_EQ(::setgroups(2, groups), 0);
        ASSERT_EQ(::setresgid(colleague.primary, colleague.primary, colleague.primary), 0);
        ASSERT_EQ(::setresuid(colleague.uid, colleague.uid, colleague.uid), 0);

        ShownDialogs shown;
        auto request = s.request(evenSlices(1, 1000), "Kick");
        request.run = shown.runner();
        EXPECT_TRUE(SliceExporter::run(request));
        EXPECT_EQ(shown.alerts, std::vector<std::string>{});
        EXPECT_EQ(readBytes(s.trashed(earlier.front().string())), text("old 1"));
        struct stat made {};
        ASSERT_EQ(::stat(own.c_str(), &made), 0);
        EXPECT_EQ(made.st_uid, colleague.uid);
        EXPECT_EQ(made.st_gid, colleague.primary);
    });
}

// In a folder a group shares (set-group-ID, so every file there is the
// group's), earlier slices another member made would go to the exporter's
// own Trash, which nobody else may enter: the export is refused before it
// asks about replacing them, naming whose they are, and nothing moves. The
// exporter's own go to their Trash as before.
TEST(SliceExporter, EarlierSlicesOfAnotherPersonStopTheExportBeforeAnythingMoves)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: only root gives files to other users and acts as them";
    const Saver exporter = ordinarySaver();
    const uid_t me = exporter.uid, alice = firstOtherUser, carol = secondOtherUser;
    const gid_t group = exporter.member;
    struct Case {
        const char* name;
        std::vector<uid_t> owners; // of Kick-01.wav, Kick-02.wav, Kick-03.wav
        const char* refusal; // none: they go to the Trash
    };
    const Case cases[] = {
        {"all another member's", {alice, alice, alice},
            "“Kick-01.wav” and 2 more files cannot be moved to the Trash: they belong to 61001, who could not get "
            "them back from yours."},
        {"one another member's", {me, alice, me},
            "“Kick-02.wav” cannot be moved to the Trash: it belongs to 61001, who could not get it back from "
            "yours."},
        {"two other members'", {alice, carol, me},
            "“Kick-01.wav” and 1 more file cannot be moved to the Trash: they belong to 61001 and 61002, who could "
            "not get them back from yours."},
        {"all the exporter's own", {me, me, me}, nullptr},
    };
    const ScopedUmask umask(002);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SliceDocument s;
        const std::vector<fs::path> earlier = s.writeEarlierSlices(3);
        ASSERT_EQ(::chown(s.folder.path().c_str(), 0, group), 0) << std::strerror(errno);
        ASSERT_EQ(::chmod(s.folder.path().c_str(), 02775), 0);
        ASSERT_EQ(::chown(s.slicesFolder().c_str(), alice, group), 0) << std::strerror(errno);
        ASSERT_EQ(::chmod(s.slicesFolder().c_str(), 02775), 0);
        for (size_t i = 0; i < earlier.size(); ++i) {
            const fs::path file = s.slicesFolder() / earlier[i];
            ASSERT_EQ(::chown(file.c_str(), c.owners[i], group), 0) << std::strerror(errno);
            ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
        }
        ASSERT_EQ(::chown(s.home.path().c_str(), me, exporter.primary), 0) << std::strerror(errno);

        ShownDialogs shown;
        bool asked = false;
        auto request = s.request(evenSlices(3, wavFrames), "Kick");
        request.run = shown.runner();
        request.confirmReplace = [&](const fs::path&, const std::vector<fs::path>&) {
            asked = true;
            return true;
        };
        std::optional<AudioEditorNotice> notice;
        {
            const ActingAs acting(exporter);
            ASSERT_TRUE(acting.ok());
            notice = SliceExporter::run(request);
        }

        if (c.refusal) {
            EXPECT_FALSE(notice);
            EXPECT_EQ(shown.alerts, std::vector<std::string>{c.refusal});
            EXPECT_FALSE(asked) << "asked about replacing them first";
            s.expectEarlierSlices(earlier);
            for (size_t i = 0; i < earlier.size(); ++i) {
                struct stat info {};
                ASSERT_EQ(::stat((s.slicesFolder() / earlier[i]).c_str(), &info), 0);
                EXPECT_EQ(info.st_uid, c.owners[i]) << earlier[i];
            }
            EXPECT_EQ(s.inTrash(), std::vector<fs::path>{});
        } else {
            EXPECT_TRUE(notice);
            EXPECT_EQ(shown.alerts, std::vector<std::string>{});
            EXPECT_TRUE(asked);
            for (size_t i = 0; i < earlier.size(); ++i)
                EXPECT_EQ(readBytes(s.trashed(earlier[i].string())), text("old " + std::to_string(i + 1)));
        }
    }
}

// A stick shared with every user through FUSE shows every file as its
// mount's owner's, the exporter's new ones too: nobody's files there are
// anybody's in truth, and an export over slices the mount's owner made asks
// about replacing them as for the exporter's own.
TEST(SliceExporter, OnAStickSharedWithEveryUserEarlierSlicesAreNotRefusedAsAnotherPersons)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: only root mounts a stick for every user and acts as another";
    TempFolder place;
    ASSERT_EQ(::chmod(place.path().c_str(), 0755), 0);
    FatStick stick(place.path(), 2048, true);
    if (stick.whyNot())
        GTEST_SKIP() << *stick.whyNot();
    const Saver exporter = ordinarySaver();
    inChildProcess([&] {
        SliceDocument s;
        s.file = stick.path() / "Drums.wav";
        ASSERT_TRUE(outputOf({"cp", (s.folder / "Drums.wav").string(), s.file.string()}));
        const std::vector<fs::path> earlier = s.writeEarlierSlices(2);
        struct stat shown {};
        ASSERT_EQ(::stat((s.slicesFolder() / earlier.front()).c_str(), &shown), 0);
        ASSERT_EQ(shown.st_uid, 0u) << "the stick shows its files as another user's";
        ASSERT_EQ(::chown(s.home.path().c_str(), exporter.uid, exporter.primary), 0) << std::strerror(errno);

        ShownDialogs dialogs;
        std::vector<fs::path> offered;
        auto request = s.request(evenSlices(2, wavFrames), "Kick");
        request.run = dialogs.runner();
        request.confirmReplace = [&](const fs::path&, const std::vector<fs::path>& files) {
            offered = files;
            return false;
        };
        const ActingAs acting(exporter);
        ASSERT_TRUE(acting.ok());
        EXPECT_FALSE(SliceExporter::run(request));
        EXPECT_EQ(dialogs.alerts, std::vector<std::string>{});
        EXPECT_EQ(offered, (std::vector<fs::path>{s.slicesFolder() / earlier[0], s.slicesFolder() / earlier[1]}));
    }, childHangsAfter, [&] { stick.tearDown(); });
}

// Another window's document on a stick that stopped answering does not
// hold the export: its file is asked about within the file system's
// patience, and where it did not answer it is one of the earlier slices
// only by name, which none is here.
TEST(SliceExporter, AnotherWindowsDocumentOnADiskThatStoppedAnsweringDoesNotHoldTheExport)
{
    TempFolder place;
    FatStick stick(place.path(), 2048);
    if (stick.whyNot())
        GTEST_SKIP() << *stick.whyNot();
    const fs::path other = stick.path() / "Snare.wav";
    writeFile(other, cueSmplListWav());
    SliceDocument s;
    const auto earlier = s.writeEarlierSlices(2);
    ASSERT_TRUE(stick.stopAnswering(other)) << "the stick still answers";
    auto request = s.request(evenSlices(2, wavFrames), "Kick");
    request.openElsewhere = {other};
    std::vector<fs::path> offered;
    request.confirmReplace = [&](const fs::path&, const std::vector<fs::path>& files) {
        offered = files;
        return true;
    };
    {
        const HangGuard guard("a slice export beside another window's document on a stick that does not answer",
            HangGuard::fewDeadlinesLimit, [&] { stick.tearDown(); });
        EXPECT_TRUE(SliceExporter::run(request));
    }
    EXPECT_FALSE(stick.answeredSinceStopped()) << "the export waited for the stick";
    EXPECT_EQ(offered, (std::vector<fs::path>{s.slicesFolder() / earlier[0], s.slicesFolder() / earlier[1]}));
    EXPECT_EQ(folderEntries(s.slicesFolder()), earlier);
    stick.resume();
}

TEST(SliceExporter, AFolderThatCannotBeMadeIsShownAndStopsTheExport)
{
    SliceDocument s;
    writeFile(s.folder / "Drums.slices", text("a file where the folder would go"));
    auto request = s.request(evenSlices(3, wavFrames), "Kick");
    QString shown;
    request.run = [&](QDialog& dialog) {
        shown = static_cast<QMessageBox&>(dialog).text();
        return 0;
    };
    EXPECT_FALSE(SliceExporter::run(request));
    EXPECT_TRUE(shown.startsWith("The folder “Drums.slices” could not be created: ")) << shown.toStdString();
}

TEST(SliceExporter, AFolderNotYetGrantedIsAskedForOnceAndRemembered)
{
    SliceDocument s;
    // As a sandbox shows the folders outside what the user granted: as missing.
    const auto granted = [](const fs::path& path) {
        for (const std::string& folder : FolderBookmarks::started()) {
            if (FolderBookmarks::covers(folder, path))
                return 0;
        }
        return ENOENT;
    };
    int panels = 0;
    QString message, accept;
    auto request = s.request(evenSlices(2, wavFrames), "Kick");
    request.writeError = granted;
    request.run = [&](QDialog& dialog) {
        auto& panel = static_cast<QFileDialog&>(dialog);
        ++panels;
        message = SavePanelFields::message(panel);
        accept = panel.labelText(QFileDialog::Accept);
        panel.setDirectory(QString::fromStdString(s.folder.path().string()));
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(SliceExporter::run(request));
    EXPECT_EQ(panels, 1);
    EXPECT_EQ(message, QString::fromStdString("Saving slices writes the folder “Drums.slices” in “"
                           + s.folder.path().filename().string()
                           + "”. Click Allow to let Zorv Audio Editor write in this folder."));
    EXPECT_EQ(accept, "Allow");
    EXPECT_EQ(FolderBookmarks(s.defaults).folders().front(), FolderBookmarks::standardized(s.folder.path()));
    EXPECT_TRUE(fs::exists(s.folder / "Drums.slices" / "Kick-02.wav"));

    // The next export into the same folder writes at once.
    request.confirmReplace = [](const fs::path&, const std::vector<fs::path>&) { return true; };
    EXPECT_TRUE(SliceExporter::run(request));
    EXPECT_EQ(panels, 1);
}

// A single slice's name is checked as every other count's is.
TEST(SliceExporter, ANameTheFileSystemCannotTakeIsRefusedBeforeAnythingMoves)
{
    struct Case {
        std::string name;
        const char* says;
    };
    const Case cases[] = {
        {std::string(260, 'x'), "The slices name is too long"},
        {std::string("Kick\0Snare", 10), "The slices name cannot contain a NUL character."},
    };
    for (const int64_t count : {16, 1})
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(count) + " slices: " + c.says);
        SliceDocument s;
        const auto earlier = s.writeEarlierSlices(16);
        ShownDialogs shown;
        auto request = s.request(evenSlices(count, wavFrames), c.name);
        request.run = shown.runner();
        EXPECT_FALSE(SliceExporter::run(request));
        ASSERT_EQ(shown.alerts.size(), 1u);
        EXPECT_NE(shown.alerts[0].find(c.says), std::string::npos) << shown.alerts[0];
        EXPECT_EQ(shown.panels, 0);
        s.expectEarlierSlices(earlier);
        EXPECT_EQ(s.inTrash(), std::vector<fs::path>{});
    }
}

TEST(SliceExporter, TheLongestNameLeavesTheTrashRoomWhenTheSlicesAreReplaced)
{
    SliceDocument s;
    const long nameMax = ::pathconf(s.folder.path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(nameMax, 30);
    // The Trash keeps a record "<file name>.trashinfo" beside each file, and
    // "<file name>-0001.trashinfo" when it already holds a file of that name.
    const size_t longest = size_t(nameMax) - std::string("-0001.trashinfo").size();
    const std::string suffix = "-16.wav";
    const std::string name(longest - suffix.size(), 'k');
    // The third export trashes files whose names the Trash already holds.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ShownDialogs shown;
        auto request = s.request(evenSlices(16, wavFrames), name);
        request.run = shown.runner();
        ASSERT_TRUE(SliceExporter::run(request)) << (shown.alerts.empty() ? "" : shown.alerts[0]);
        EXPECT_EQ(folderEntries(s.slicesFolder()).size(), 16u);
        EXPECT_TRUE(fs::exists(s.slicesFolder() / (name + suffix)));
    }
    EXPECT_EQ(folderEntries(s.trash() / "files").size(), 32u);

    ShownDialogs shown;
    auto request = s.request(evenSlices(16, wavFrames), name + "k");
    request.run = shown.runner();
    EXPECT_FALSE(SliceExporter::run(request));
    ASSERT_EQ(shown.alerts.size(), 1u);
    EXPECT_NE(shown.alerts[0].find("The slices name is too long"), std::string::npos) << shown.alerts[0];
    EXPECT_EQ(folderEntries(s.trash() / "files").size(), 32u);
}

TEST(SliceExporter, ASliceWriteFailingPartWayKeepsTheEarlierSlicesAndAddsNoneOfTheNew)
{
    SliceDocument s;
    const auto earlier = s.writeEarlierSlices(3);
    ShownDialogs shown;
    // 100 frames of 24-bit stereo fit in 4 KiB, 900 do not.
    auto request = s.request({{0, 100}, {100, 1000}}, "Kick");
    request.run = shown.runner();
    std::optional<AudioEditorNotice> notice;
    {
        FileSizeLimit limit(4096);
        notice = SliceExporter::run(request);
    }
    EXPECT_FALSE(notice);
    ASSERT_EQ(shown.alerts.size(), 1u);
    EXPECT_NE(shown.alerts[0].find("“Kick-02.wav”"), std::string::npos) << shown.alerts[0];
    EXPECT_EQ(shown.alerts[0].find(".zorv-"), std::string::npos) << "names a temporary file: " << shown.alerts[0];
    s.expectEarlierSlices(earlier);
    EXPECT_EQ(s.inTrash(), std::vector<fs::path>{});
}

// An earlier slice the system cannot move: it is append-only, which nobody,
// root included, may rename, while its content may still be written. Its
// move fails once the first file went to the Trash.
TEST(SliceExporter, ATrashMoveFailingPartWayPutsBackWhatWentToTheTrash)
{
    SliceDocument s;
    s.writeEarlierSlices(3);
    const AppendOnly stuck(s.slicesFolder() / "Kick-02.wav");
    if (stuck.whyNot())
        GTEST_SKIP() << *stuck.whyNot();
    ShownDialogs shown;
    auto request = s.request(evenSlices(3, wavFrames), "Kick");
    request.run = shown.runner();
    EXPECT_FALSE(SliceExporter::run(request));
    ASSERT_EQ(shown.alerts.size(), 1u);
    EXPECT_EQ(shown.alerts[0],
        "“Kick-02.wav” could not be moved to the Trash: Operation not permitted. No slice was saved and nothing was "
        "changed.");
    s.expectEarlierSlices({"Kick-01.wav", "Kick-02.wav", "Kick-03.wav"});
    EXPECT_EQ(s.inTrash(), std::vector<fs::path>{});
}

// Earlier slices another program removed while the question was up are
// simply gone: the export passes over them and goes on.
TEST(SliceExporter, EarlierSlicesRemovedMeanwhileAreGoneAndTheExportGoesOn)
{
    SliceDocument s;
    s.writeEarlierSlices(3);
    ShownDialogs shown;
    auto request = s.request(evenSlices(3, wavFrames), "Kick");
    request.run = shown.runner();
    request.confirmReplace = [&](const fs::path&, const std::vector<fs::path>&) {
        fs::remove(s.slicesFolder() / "Kick-02.wav");
        return true;
    };
    const auto notice = SliceExporter::run(request);
    ASSERT_TRUE(notice) << (shown.alerts.empty() ? "" : shown.alerts[0]);
    EXPECT_EQ(notice->text, "Saved 3 slices to “Drums.slices”");
    EXPECT_EQ(shown.alerts, std::vector<std::string>{});
    EXPECT_EQ(folderEntries(s.slicesFolder()), (std::vector<fs::path>{"Kick-01.wav", "Kick-02.wav", "Kick-03.wav"}));
    for (const fs::path& name : folderEntries(s.slicesFolder()))
        EXPECT_GT(readContents(s.slicesFolder() / name).buffer.frameCount(), 0) << name;
    EXPECT_EQ(folderEntries(s.trash() / "files"), (std::vector<fs::path>{"Kick-01.wav", "Kick-03.wav"}));
    EXPECT_EQ(readBytes(s.trashed("Kick-01.wav")), text("old 1"));
    EXPECT_EQ(readBytes(s.trashed("Kick-03.wav")), text("old 3"));
}

// Another program puts a file at one of the export's names after the export
// checked them and asked about the earlier files (here as the export reads
// the audio, just before it writes): that file is never replaced, moved or
// trashed. The export stops at that name, leaves the slices it put in place
// and the earlier files it trashed, removes what it staged and says which
// name was taken.
TEST(SliceExporter, AFileTurningUpAtASlicesNameMeanwhileIsLeftAsItIs)
{
    struct Case {
        const char* name;
        int earlier; // earlier slices Kick-01 ... of "old 1" ...
        const char* turnsUp;
        bool replacesEarlier; // takes the place of the earlier file of that name
        std::vector<fs::path> newSlices; // the export's slices in place at the end
        std::vector<fs::path> trashed;
        std::string alert;
    };
    const Case cases[] = {
        {"at a free name", 0, "Kick-02.wav", false, {"Kick-01.wav"}, {},
            "Another file took the name “Kick-02.wav” while the slices were being written; nothing there was "
            "changed. The export stopped there: 1 of 3 slices was saved in “Drums.slices”."},
        {"at the first free name, past the trashed one", 1, "Kick-03.wav", false, {"Kick-01.wav", "Kick-02.wav"},
            {"Kick-01.wav"},
            "Another file took the name “Kick-03.wav” while the slices were being written; nothing there was "
            "changed. The export stopped there: 2 of 3 slices were saved in “Drums.slices”. The earlier audio "
            "files are in the Trash."},
        {"in an earlier file's place", 3, "Kick-02.wav", true, {}, {},
            "“Kick-02.wav” changed while the slices were being written, so it was not moved to the Trash and "
            "nothing there was changed. No slice was saved."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SliceDocument s;
        s.writeEarlierSlices(c.earlier);
        fs::create_directories(s.slicesFolder());
        ShownDialogs shown;
        auto request = s.request(evenSlices(3, wavFrames), "Kick");
        request.run = shown.runner();
        request.audio = [&] {
            const fs::path at = s.slicesFolder() / c.turnsUp;
            if (c.replacesEarlier)
                fs::remove(at);
            writeFile(at, text("theirs"));
            return SliceExporter::SliceAudio{s.buffer, 0, 0};
        };

        EXPECT_FALSE(SliceExporter::run(request));
        EXPECT_EQ(shown.alerts, std::vector<std::string>{c.alert});
        EXPECT_EQ(readBytes(s.slicesFolder() / c.turnsUp), text("theirs"));
        // Nothing staged is left, and only the earlier files that were not
        // trashed stay beside the new slices and theirs.
        std::vector<fs::path> expected = c.newSlices;
        expected.push_back(c.turnsUp);
        for (int i = 1; i <= c.earlier; ++i) {
            const fs::path name = SliceExporter::sliceFileStem("Kick", i - 1, c.earlier) + ".wav";
            const bool gone = std::find(c.trashed.begin(), c.trashed.end(), name) != c.trashed.end();
            if (name != c.turnsUp && !gone) {
                expected.push_back(name);
                EXPECT_EQ(readBytes(s.slicesFolder() / name), text("old " + std::to_string(i))) << name;
            }
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(folderEntries(s.slicesFolder()), expected);
        for (const fs::path& name : c.newSlices)
            EXPECT_GT(readContents(s.slicesFolder() / name).buffer.frameCount(), 0) << name;
        EXPECT_EQ(folderEntries(s.trash() / "files"), c.trashed);
    }
}

TEST(SliceExporter, AnEarlierFileTheTrashCannotTakeIsRefusedBeforeAnythingMoves)
{
    enum class Obstacle { longName, readOnlyTrash };
    bool skipped = false;
    for (const Obstacle obstacle : {Obstacle::longName, Obstacle::readOnlyTrash}) {
        SCOPED_TRACE(int(obstacle));
        SliceDocument s;
        auto earlier = s.writeEarlierSlices(2);
        std::string says = "The Trash cannot be written";
        if (obstacle == Obstacle::longName) {
            // The Trash's record of it, "<name>.trashinfo", is longer than a file name may be.
            const long nameMax = ::pathconf(s.folder.path().c_str(), _PC_NAME_MAX);
            const std::string name = std::string(size_t(nameMax) - 8, 'z') + ".wav";
            std::ofstream(s.slicesFolder() / name, std::ios::binary) << "old 3";
            earlier.push_back(name);
            says = "“" + name + "” cannot be moved to the Trash";
        }
        fs::create_directories(s.trash() / "files");
        fs::create_directories(s.trash() / "info");
        ShownDialogs shown;
        auto request = s.request(evenSlices(3, wavFrames), "Kick");
        request.run = shown.runner();
        // The refusal comes before the question about replacing. Past it the
        // export would move the files, and the system's move never returns
        // for a file the Trash cannot take: the question is answered Cancel,
        // so that a missing refusal fails here at once instead of hanging.
        request.confirmReplace = [](const fs::path&, const std::vector<fs::path>&) {
            ADD_FAILURE() << "asked to replace files the Trash cannot take";
            return false;
        };
        {
            std::optional<ReadOnlyFolder> readOnly;
            if (obstacle == Obstacle::readOnlyTrash) {
                readOnly.emplace(s.trash() / "info");
                if (!readOnly->ok()) {
                    skipped = true;
                    continue;
                }
            }
            EXPECT_FALSE(SliceExporter::run(request));
        }
        ASSERT_EQ(shown.alerts.size(), 1u);
        EXPECT_NE(shown.alerts[0].find(says), std::string::npos) << shown.alerts[0];
        s.expectEarlierSlices(earlier);
        EXPECT_EQ(s.inTrash(), std::vector<fs::path>{});
    }
    if (skipped)
        GTEST_SKIP() << "this process writes in read-only folders: the read-only Trash was not tried";
}

TEST(SliceExporter, AnUnwritableFolderIsReportedWithoutTheFolderPanel)
{
    enum class ReadOnly { slicesFolder, documentFolder };
    bool skipped = false;
    for (const ReadOnly which : {ReadOnly::slicesFolder, ReadOnly::documentFolder}) {
        SCOPED_TRACE(int(which));
        SliceDocument s;
        std::vector<fs::path> earlier;
        fs::path folder = s.folder.path();
        if (which == ReadOnly::slicesFolder) {
            earlier = s.writeEarlierSlices(2);
            folder = s.slicesFolder();
        }
        ShownDialogs shown;
        auto request = s.request(evenSlices(3, wavFrames), "Kick");
        request.run = shown.runner();
        {
            ReadOnlyFolder readOnly(folder);
            if (!readOnly.ok()) {
                skipped = true;
                continue;
            }
            EXPECT_FALSE(SliceExporter::run(request));
        }
        EXPECT_EQ(shown.panels, 0);
        ASSERT_EQ(shown.alerts.size(), 1u);
        EXPECT_EQ(shown.alerts[0], "The folder “" + folder.string() + "” cannot be written: Permission denied.");
        if (which == ReadOnly::slicesFolder)
            s.expectEarlierSlices(earlier);
        else
            EXPECT_FALSE(fs::exists(s.slicesFolder()));
        EXPECT_EQ(s.inTrash(), std::vector<fs::path>{});
    }
    if (skipped)
        GTEST_SKIP() << "this process writes in read-only folders";
}

// The hidden folders of exports in the slices folder.
std::vector<fs::path> stagingFolders(const fs::path& folder)
{
    std::vector<fs::path> found;
    for (const fs::path& name : folderEntries(folder))
        if (name.string().starts_with(".zorv-slices-"))
            found.push_back(name);
    return found;
}

TEST(SliceExporter, WhatAnExportKilledPartWayLeftGoesAtTheNextExport)
{
    SliceDocument s;
    s.writeEarlierSlices(2);
    KilledWriter killed([&] {
        SliceStaging staging(s.slicesFolder());
        staging.add("Kick-01.wav", [](const fs::path& at) {
            std::ofstream(at) << "half a slice";
            KilledWriter::stopHere();
        });
    });
    ASSERT_TRUE(killed.stopped());
    const std::vector<fs::path> held = stagingFolders(s.slicesFolder());
    ASSERT_EQ(held.size(), 1u);

    // An export while the killed one still runs leaves its folder be.
    ASSERT_TRUE(SliceExporter::run(s.request(evenSlices(2, wavFrames), "Kick")));
    EXPECT_EQ(stagingFolders(s.slicesFolder()), held);

    killed.kill();
    EXPECT_EQ(stagingFolders(s.slicesFolder()), held);
    ASSERT_TRUE(SliceExporter::run(s.request(evenSlices(3, wavFrames), "Kick")));
    EXPECT_EQ(folderEntries(s.slicesFolder()), (std::vector<fs::path>{"Kick-01.wav", "Kick-02.wav", "Kick-03.wav"}));
    EXPECT_EQ(readContents(s.slicesFolder() / "Kick-03.wav").buffer.frameCount(), wavFrames - 2 * wavFrames / 3);
}

TEST(SliceExporter, ALeftoverThatCannotBeRemovedStaysAndTheExportGoesOn)
{
    SliceDocument s;
    // What a killed export left, with a file inside that cannot be removed.
    fs::create_directories(s.slicesFolder());
    KilledWriter killed([&] {
        SliceStaging staging(s.slicesFolder());
        staging.add("Kick-01.wav", [](const fs::path& at) {
            writeFile(at, text("half a slice"));
            KilledWriter::stopHere();
        });
    });
    ASSERT_TRUE(killed.stopped());
    killed.kill();
    ASSERT_EQ(stagingFolders(s.slicesFolder()).size(), 1u);
    const fs::path leftover = s.slicesFolder() / stagingFolders(s.slicesFolder())[0];
    const std::vector<fs::path> inside = folderEntries(leftover);
    {
        ReadOnlyFolder readOnly(leftover);
        if (!readOnly.ok())
            GTEST_SKIP() << "this process writes in read-only folders";
        const auto notice = SliceExporter::run(s.request(evenSlices(2, wavFrames), "Kick"));
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->text, "Saved 2 slices to “Drums.slices”");
    }
    EXPECT_EQ(folderEntries(s.slicesFolder()), (std::vector<fs::path>{leftover.filename(), "Kick-01.wav", "Kick-02.wav"}));
    EXPECT_EQ(folderEntries(leftover), inside);
    EXPECT_EQ(readBytes(leftover / "1.wav"), text("half a slice"));
}

// A failure after some slices took their names (here the next slice's
// staged file was taken away) backs the export out: only the slices that
// are still the files it placed go back to the hidden folder. Another
// program's file put at a placed slice's name meanwhile stays, and so the
// earlier file of that name stays in the Trash, which the alert tells,
// naming where it is; the others come back, those it passes over on the
// way back too.
TEST(SliceExporter, BackingOutLeavesAFileAnotherProgramPutAtAPlacedSlicesName)
{
    struct Case {
        int earlier; // earlier slices Kick-01 ... of "old 1" ...
        int taken; // the placed slice whose name another program takes
    };
    for (const Case c : {Case{0, 1}, Case{3, 1}, Case{3, 2}}) {
        SCOPED_TRACE(std::to_string(c.earlier) + " earlier, Kick-0" + std::to_string(c.taken) + " taken");
        const std::string taken = "Kick-0" + std::to_string(c.taken) + ".wav";
        SliceDocument s;
        s.writeEarlierSlices(c.earlier);
        ShownDialogs shown;
        auto request = s.request(evenSlices(3, wavFrames), "Kick");
        request.run = shown.runner();
        const AfterPlacing hook([&](const std::string& name) {
            if (name != taken)
                return;
            fs::remove(s.slicesFolder() / name);
            writeFile(s.slicesFolder() / name, text("theirs"));
            const std::vector<fs::path> staging = stagingFolders(s.slicesFolder());
            ASSERT_EQ(staging.size(), 1u);
            fs::remove(s.slicesFolder() / staging[0] / (std::to_string(c.taken + 1) + ".wav"));
        });

        EXPECT_FALSE(SliceExporter::run(request));
        EXPECT_EQ(shown.alerts,
            std::vector<std::string>{
                "“Kick-0" + std::to_string(c.taken + 1) + ".wav” could not be written: No such file or directory."});
        EXPECT_EQ(readBytes(s.slicesFolder() / taken), text("theirs"));
        if (c.earlier > 0) {
            for (int i = 1; i <= c.earlier; ++i) {
                const fs::path name = "Kick-0" + std::to_string(i) + ".wav";
                if (i != c.taken) {
                    EXPECT_EQ(readBytes(s.slicesFolder() / name), text("old " + std::to_string(i))) << name;
                }
            }
            EXPECT_EQ(folderEntries(s.slicesFolder()),
                (std::vector<fs::path>{"Kick-01.wav", "Kick-02.wav", "Kick-03.wav"}));
            EXPECT_EQ(folderEntries(s.trash() / "files"), std::vector<fs::path>{taken});
            EXPECT_EQ(readBytes(s.trashed(taken)), text("old " + std::to_string(c.taken)));
            EXPECT_EQ(shown.details,
                std::vector<std::string>{"“" + taken + "” could not be put back: another file took its place. It "
                                         "stays in the Trash as “" + s.trashed(taken).string() + "”."});
        } else {
            EXPECT_EQ(folderEntries(s.slicesFolder()), std::vector<fs::path>{taken});
            EXPECT_EQ(s.inTrash(), std::vector<fs::path>{});
            EXPECT_EQ(shown.details, std::vector<std::string>{""});
        }
    }
}

// Waits until the clock that stamps files is past file's change time, so
// that whatever changes the file from now on moves that time.
void waitUntilTheClockPasses(const fs::path& file)
{
    struct stat now {};
    ASSERT_EQ(::stat(file.c_str(), &now), 0);
    const auto passed = [changed = now.st_ctim] {
        timespec clock {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &clock);
        return clock.tv_sec > changed.tv_sec || (clock.tv_sec == changed.tv_sec && clock.tv_nsec > changed.tv_nsec);
    };
    while (!passed())
        std::this_thread::yield();
}

// The last slice cannot take its name once the others took theirs: backing
// out, the slices placed leave their names though their move into place
// moved their change time, and the earlier files come back from the Trash.
TEST(SliceExporter, BackingOutTakesThePlacedSlicesBackAndBringsTheEarlierOnesBack)
{
    SliceDocument s;
    const std::vector<fs::path> earlier = s.writeEarlierSlices(3);
    ShownDialogs shown;
    auto request = s.request(evenSlices(3, wavFrames), "Kick");
    request.run = shown.runner();
    const AfterPlacing hook([&](const std::string& name) {
        if (name != "Kick-01.wav")
            return;
        const std::vector<fs::path> staging = stagingFolders(s.slicesFolder());
        ASSERT_EQ(staging.size(), 1u);
        waitUntilTheClockPasses(s.slicesFolder() / staging[0] / "2.wav");
        fs::remove(s.slicesFolder() / staging[0] / "3.wav");
    });

    EXPECT_FALSE(SliceExporter::run(request));
    EXPECT_EQ(shown.alerts,
        std::vector<std::string>{"“Kick-03.wav” could not be written: No such file or directory."});
    s.expectEarlierSlices(earlier);
    EXPECT_EQ(s.inTrash(), std::vector<fs::path>{});
}

// The slices folder is moved away while the export puts its slices in
// place: the export stops, and its hidden folder with what it staged is
// removed where the folder went, not left there.
TEST(SliceExporter, AnExportWhoseFolderMovedAwayLeavesNoHiddenFolderInIt)
{
    SliceDocument s;
    fs::create_directories(s.slicesFolder());
    const fs::path moved = s.folder / "Moved.slices";
    ShownDialogs shown;
    auto request = s.request(evenSlices(3, wavFrames), "Kick");
    request.run = shown.runner();
    const AfterPlacing hook([&](const std::string& name) {
        if (name == "Kick-01.wav")
            fs::rename(s.slicesFolder(), moved);
    });

    EXPECT_FALSE(SliceExporter::run(request));
    EXPECT_EQ(shown.alerts, std::vector<std::string>{"“Kick-02.wav” could not be written: No such file or directory."});
    EXPECT_EQ(folderEntries(moved), std::vector<fs::path>{"Kick-01.wav"});
    EXPECT_FALSE(fs::exists(s.slicesFolder()));
}

// Earlier slices on a volume of their own (a tmpfs), whose top folder the
// exporter may not write in: no Trash can be made there, and the home Trash
// is on another volume, which a move to the Trash cannot cross. The export
// says so before it stages anything or asks about replacing them, naming
// their folder. Where the volume has a Trash for the exporter, they go
// there.
TEST(SliceExporter, EarlierSlicesOnAVolumeWithoutAUsableTrashAreRefusedBeforeAnythingIsStaged)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: only root mounts a volume and acts as another user";
    const Saver exporter = ordinarySaver();
    for (const bool volumeTrash : {false, true}) {
        SCOPED_TRACE(volumeTrash ? "with a Trash of the exporter's on the volume" : "no Trash can be made there");
        TempFolder place;
        ASSERT_EQ(::chmod(place.path().c_str(), 0755), 0);
        inChildProcess([&] {
            // A mount of this child's own, gone with it.
            ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << std::strerror(errno);
            ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
            ASSERT_EQ(::mount("zorv-test", place.path().c_str(), "tmpfs", 0, "mode=0755"), 0) << std::strerror(errno);
            SliceDocument s;
            s.file = place.path() / "Drums.wav";
            writeFile(s.file, cueSmplListWav());
            const std::vector<fs::path> earlier = s.writeEarlierSlices(2);
            for (const fs::path& path : {s.slicesFolder(), s.slicesFolder() / earlier[0], s.slicesFolder() / earlier[1],
                     s.home.path()})
                ASSERT_EQ(::chown(path.c_str(), exporter.uid, exporter.primary), 0) << std::strerror(errno);
            const fs::path ownTrash = place.path() / (".Trash-" + std::to_string(exporter.uid));
            if (volumeTrash) {
                fs::create_directory(ownTrash);
                ASSERT_EQ(::chown(ownTrash.c_str(), exporter.uid, exporter.primary), 0) << std::strerror(errno);
                ASSERT_EQ(::chmod(ownTrash.c_str(), 0700), 0);
            }

            ShownDialogs shown;
            bool asked = false;
            auto request = s.request(evenSlices(2, wavFrames), "Kick");
            request.run = shown.runner();
            // Answered Cancel where no question should come: a missing
            // refusal would otherwise stage and fail only at the Trash.
            request.confirmReplace = [&](const fs::path&, const std::vector<fs::path>&) {
                asked = true;
                return volumeTrash;
            };
            std::optional<AudioEditorNotice> notice;
            {
                const ActingAs acting(exporter);
                ASSERT_TRUE(acting.ok());
                notice = SliceExporter::run(request);
            }
            if (volumeTrash) {
                EXPECT_TRUE(notice);
                EXPECT_EQ(shown.alerts, std::vector<std::string>{});
                EXPECT_EQ(folderEntries(ownTrash / "files"), earlier);
                EXPECT_EQ(readBytes(ownTrash / "files" / earlier[1]), text("old 2"));
                return;
            }
            EXPECT_FALSE(notice);
            EXPECT_FALSE(asked) << "asked about replacing files no Trash can take";
            EXPECT_EQ(shown.alerts,
                std::vector<std::string>{"The files in “Drums.slices” cannot be moved to the Trash: the volume they "
                                         "are on has no Trash you may use and none can be made in “"
                    + place.path().string()
                    + "”, and your own Trash is on another volume. Nothing was changed; move or delete them yourself "
                      "first."});
            s.expectEarlierSlices(earlier);
            EXPECT_EQ(s.inTrash(), std::vector<fs::path>{});
        });
    }
}

// Every file under the folder (links not followed), by path within it.
std::vector<fs::path> filesUnder(const fs::path& folder)
{
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (!it->is_directory(error))
            found.push_back(it->path().lexically_relative(folder));
    std::sort(found.begin(), found.end());
    return found;
}

// Earlier slices on a volume every user may write in (a tmpfs of mode 1777,
// as /tmp or a shared data disk), where another user may have made first
// what looks like the exporter's Trash there. The desktop's Trash rules take
// "$top/.Trash/$uid" only in a sticky "$top/.Trash" that is no link, of
// root's or the exporter's, else "$top/.Trash-$uid", and either only as a
// folder of the exporter's own, no link, with "files" and "info" the same:
// anything else would hand the slices to the other user, and counts as no
// Trash there, refused before anything is staged with the reason (or, where
// it became so after the question, as the first slice is to go there). A
// Trash of the exporter's own, or one made for them, takes the slices with
// their records.
TEST(SliceExporter, OnASharedVolumeOnlyATrashOfTheExportersOwnTakesTheEarlierSlices)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: only root mounts a volume and acts as other users";
    const Saver exporter = ordinarySaver();
    const uid_t other = firstOtherUser;
    const std::string uid = std::to_string(exporter.uid);
    const std::string volumeTrash = ".Trash-" + uid;
    const std::string sharedTrash = ".Trash/" + uid;
    // A Trash folder with its "files" and "info", all of owner's with mode.
    const auto trashOf = [](const fs::path& trash, uid_t owner, mode_t mode) {
        ASSERT_TRUE(makeFolderOf(trash, owner, mode)) << std::strerror(errno);
        for (const char* part : {"files", "info"})
            ASSERT_TRUE(makeFolderOf(trash / part, owner, mode)) << std::strerror(errno);
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path& top)> prepare;
        // Where the slices go, in the volume; empty where they are refused.
        std::string trash;
        // The refusal's reason, naming a folder in the volume.
        std::function<std::string(const fs::path& top)> why;
        // Run by the exporter once the question is answered: the Trash it
        // was asked with then fails the export, for `why`.
        std::function<void(const fs::path& top)> afterQuestion;
    };
    const Case cases[] = {
        {"another user's .Trash-<uid>, open to all",
            [&](const fs::path& top) { trashOf(top / volumeTrash, other, 0777); }, "",
            [&](const fs::path& top) { return "“" + (top / volumeTrash).string() + "” belongs to 61001"; }, nullptr},
        {".Trash-<uid> a link to another user's folder",
            [&](const fs::path& top) {
                trashOf(top / "theirs", other, 0777);
                fs::create_directory_symlink(top / "theirs", top / volumeTrash);
                ASSERT_TRUE(giveLink(top / volumeTrash, other));
            },
            "", [&](const fs::path& top) { return "“" + (top / volumeTrash).string() + "” is a link"; }, nullptr},
        {"the exporter's .Trash-<uid> whose files are a link to another user's folder",
            [&](const fs::path& top) {
                ASSERT_TRUE(makeFolderOf(top / volumeTrash, exporter.uid, 0700));
                ASSERT_TRUE(makeFolderOf(top / "theirs", other, 0777));
                fs::create_directory_symlink(top / "theirs", top / volumeTrash / "files");
                ASSERT_TRUE(giveLink(top / volumeTrash / "files", other));
            },
            "", [&](const fs::path& top) { return "“" + (top / volumeTrash / "files").string() + "” is a link"; },
            nullptr},
        {"a sticky .Trash holding another user's .Trash/<uid>",
            [&](const fs::path& top) {
                ASSERT_TRUE(makeFolderOf(top / ".Trash", 0, 01777));
                trashOf(top / sharedTrash, other, 0777);
            },
            volumeTrash, nullptr, nullptr},
        {"a .Trash shared without the sticky bit, holding the exporter's .Trash/<uid>",
            [&](const fs::path& top) {
                ASSERT_TRUE(makeFolderOf(top / ".Trash", other, 0777));
                trashOf(top / sharedTrash, exporter.uid, 0700);
            },
            volumeTrash, nullptr, nullptr},
        {"no Trash yet", [](const fs::path&) {}, volumeTrash, nullptr, nullptr},
        {"the exporter's own .Trash-<uid>",
            [&](const fs::path& top) { ASSERT_TRUE(makeFolderOf(top / volumeTrash, exporter.uid, 0700)); }, volumeTrash,
            nullptr, nullptr},
        {"a sticky .Trash without a folder of the exporter's yet",
            [&](const fs::path& top) { ASSERT_TRUE(makeFolderOf(top / ".Trash", 0, 01777)); }, sharedTrash, nullptr,
            nullptr},
        {"a sticky .Trash holding the exporter's .Trash/<uid>",
            [&](const fs::path& top) {
                ASSERT_TRUE(makeFolderOf(top / ".Trash", 0, 01777));
                trashOf(top / sharedTrash, exporter.uid, 0700);
            },
            sharedTrash, nullptr, nullptr},
        // Who owns "$top/.Trash" may rename the folders in it away and
        // close it: only root's or the exporter's own counts.
        {"another user's sticky .Trash holding the exporter's .Trash/<uid>",
            [&](const fs::path& top) {
                ASSERT_TRUE(makeFolderOf(top / ".Trash", other, 01777));
                trashOf(top / sharedTrash, exporter.uid, 0700);
            },
            volumeTrash, nullptr, nullptr},
        {".Trash another user's link to a sticky folder of root's holding the exporter's <uid>",
            [&](const fs::path& top) {
                ASSERT_TRUE(makeFolderOf(top / "shared", 0, 01777));
                trashOf(top / "shared" / uid, exporter.uid, 0700);
                fs::create_directory_symlink(top / "shared", top / ".Trash");
                ASSERT_TRUE(giveLink(top / ".Trash", other));
            },
            volumeTrash, nullptr, nullptr},
        // The exporter's .Trash-<uid> is replaced once the question is
        // answered, by a folder of their own: the export stops and says why.
        {"the exporter's .Trash-<uid> turned into a link after the question",
            [&](const fs::path& top) {
                ASSERT_TRUE(makeFolderOf(top / volumeTrash, exporter.uid, 0700));
                ASSERT_TRUE(makeFolderOf(top / "mine", exporter.uid, 0755));
            },
            volumeTrash,
            [&](const fs::path& top) {
                return "the volume it is on has no Trash you may use: “" + (top / volumeTrash).string() + "” is a link";
            },
            [&](const fs::path& top) {
                fs::rename(top / volumeTrash, top / "mine" / "was");
                fs::create_directory_symlink(top / "mine" / "was", top / volumeTrash);
            }},
        {"the exporter's .Trash-<uid> swapped for another user's after the question",
            [&](const fs::path& top) {
                ASSERT_TRUE(makeFolderOf(top / volumeTrash, exporter.uid, 0700));
                ASSERT_TRUE(makeFolderOf(top / "mine", exporter.uid, 0755));
                trashOf(top / "mine" / "theirs", other, 0777);
            },
            volumeTrash,
            [&](const fs::path& top) {
                return "the volume it is on has no Trash you may use: “" + (top / volumeTrash).string()
                    + "” belongs to 61001";
            },
            [&](const fs::path& top) {
                fs::rename(top / volumeTrash, top / "mine" / "was");
                fs::rename(top / "mine" / "theirs", top / volumeTrash);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder place;
        ASSERT_EQ(::chmod(place.path().c_str(), 0755), 0);
        inChildProcess([&] {
            // A volume of this child's own that every user may write in, gone with it.
            ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << std::strerror(errno);
            ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
            ASSERT_EQ(::mount("zorv-test", place.path().c_str(), "tmpfs", 0, "mode=1777"), 0) << std::strerror(errno);
            const fs::path top = place.path();
            SliceDocument s;
            s.file = top / "Drums.wav";
            writeFile(s.file, cueSmplListWav());
            const std::vector<fs::path> earlier = s.writeEarlierSlices(2);
            for (const fs::path& path : {s.file, s.slicesFolder(), s.slicesFolder() / earlier[0],
                     s.slicesFolder() / earlier[1], s.home.path()})
                ASSERT_EQ(::chown(path.c_str(), exporter.uid, exporter.primary), 0) << std::strerror(errno);
            c.prepare(top);
            const std::vector<fs::path> before = filesUnder(top);

            ShownDialogs shown;
            bool asked = false;
            auto request = s.request(evenSlices(2, wavFrames), "Kick");
            request.run = shown.runner();
            // Cancel where no question should come: past a missing refusal
            // the slices would go to the other user's folder.
            request.confirmReplace = [&](const fs::path&, const std::vector<fs::path>&) {
                asked = true;
                if (c.afterQuestion)
                    c.afterQuestion(top);
                return !c.trash.empty();
            };
            std::optional<AudioEditorNotice> notice;
            {
                const ActingAs acting(exporter);
                ASSERT_TRUE(acting.ok());
                notice = SliceExporter::run(request);
            }
            EXPECT_EQ(s.inTrash(), std::vector<fs::path>{});
            if (c.afterQuestion) {
                EXPECT_FALSE(notice);
                EXPECT_TRUE(asked);
                EXPECT_EQ(shown.alerts,
                    std::vector<std::string>{"“Kick-01.wav” could not be moved to the Trash: " + c.why(top)
                        + ". No slice was saved and nothing was changed."});
                s.expectEarlierSlices(earlier);
                return;
            }
            if (c.trash.empty()) {
                EXPECT_FALSE(notice);
                EXPECT_FALSE(asked) << "asked about replacing files no Trash of the exporter's can take";
                EXPECT_EQ(shown.alerts,
                    std::vector<std::string>{"The files in “Drums.slices” cannot be moved to the Trash: the volume "
                                             "they are on has no Trash you may use: " + c.why(top)
                        + ", and your own Trash is on another volume. Nothing was changed; move or delete them "
                          "yourself first."});
                s.expectEarlierSlices(earlier);
                EXPECT_EQ(filesUnder(top), before) << "something was staged or moved";
                return;
            }
            EXPECT_TRUE(notice);
            EXPECT_EQ(shown.alerts, std::vector<std::string>{});
            // The slices and their records are in the exporter's Trash, and
            // nothing else changed on the volume but the new slices.
            const fs::path trash = top / c.trash;
            EXPECT_EQ(folderEntries(trash / "files"), earlier);
            EXPECT_EQ(readBytes(trash / "files" / earlier[1]), text("old 2"));
            EXPECT_EQ(folderEntries(trash / "info"),
                (std::vector<fs::path>{"Kick-01.wav.trashinfo", "Kick-02.wav.trashinfo"}));
            const ByteString bytes = readBytes(trash / "info" / "Kick-02.wav.trashinfo");
            const std::string record(bytes.begin(), bytes.end());
            EXPECT_TRUE(record.starts_with("[Trash Info]\nPath=Drums.slices/Kick-02.wav\nDeletionDate=")) << record;
            std::vector<fs::path> after = before;
            for (const fs::path& name : earlier) {
                after.push_back(fs::path(c.trash) / "files" / name);
                after.push_back(fs::path(c.trash) / "info" / (name.string() + ".trashinfo"));
            }
            std::sort(after.begin(), after.end());
            EXPECT_EQ(filesUnder(top), after);
            // Each of its folders is the exporter's, private to them.
            for (const fs::path& folder : {trash, trash / "files", trash / "info"}) {
                struct stat info {};
                ASSERT_EQ(::lstat(folder.c_str(), &info), 0) << folder;
                EXPECT_TRUE(S_ISDIR(info.st_mode)) << folder;
                EXPECT_EQ(info.st_uid, exporter.uid) << folder;
                EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
            }
        });
    }
}

} // namespace
} // namespace zorv
