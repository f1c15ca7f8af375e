// Temporaries that a killed write leaves beside a user's file go at the next
// write into that folder; those of writes still running, and the user's own
// files, stay.
#include "platform/files/AtomicFile.h"
#include "platform/files/LockedTemporary.h"
#include "support/InChildProcess.h"
#include "support/KilledWriter.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace zorv::platform {
namespace {

namespace fs = std::filesystem;
using test::namesIn;
using test::namesStartingWith;
using test::readFile;
using test::writeFile;

void save(const fs::path& file, std::string_view text)
{
    std::string error;
    ASSERT_TRUE(writeFileAtomically(file, text, error)) << error;
}

class LockedTemporaryFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    fs::path folder() const { return dir.path().toStdString(); }

    QTemporaryDir dir;
};

// A temporary that a killed writer left, stopped part-way while it held
// it (the child's files are closed once it is gone).
class DeadTemporary {
public:
    explicit DeadTemporary(const fs::path& folder)
        : writer_([folder] {
              std::error_code error;
              auto held = LockedTemporary::folderIn(folder, LockedTemporary::Kind::saveFolder, error);
              const auto staged = held ? held->stage("audio.flac", error) : std::nullopt;
              if (!staged)
                  return;
              writeFile(*staged, "fLaC, half of it");
              test::KilledWriter::stopHere();
          })
    {
        writer_.kill();
    }
    bool made() const { return writer_.stopped(); }

private:
    test::KilledWriter writer_;
};

// Files and folders of the person's that merely have the shape of a
// temporary stay, what an older version left without a mark too; what a
// killed write left goes.
TEST_F(LockedTemporaryFolder, AWriteRemovesWhatDeadWritesLeftAndNothingElse)
{
    const DeadTemporary dead(folder());
    ASSERT_TRUE(dead.made());
    const std::vector<std::string> left = namesStartingWith(folder(), ".zorv-save-");
    ASSERT_EQ(left.size(), 1u);

    fs::create_directories(folder() / "Samples");
    writeFile(folder() / "Samples" / "kick.wav", "kick");
    std::vector<std::string> kept = {"Samples", "take.wav"};
    std::vector<fs::path> keptFiles; // each holds its own name
    const auto keepFile = [&](const std::string& name) {
        writeFile(folder() / name, name);
        kept.push_back(name);
        keptFiles.push_back(folder() / name);
    };
    const auto keepFolder = [&](const std::string& name, const std::string& inside = "inside") {
        if (fs::create_directory(folder() / name))
            kept.push_back(name);
        fs::create_directories((folder() / name / inside).parent_path());
        writeFile(folder() / name / inside, fs::path(inside).filename().string());
        keptFiles.push_back(folder() / name / inside);
    };
    writeFile(folder() / "take.wav", "take");
    keepFile(".notes.txt.tmp-0123456789ab");
    keepFile(".take.wav.tmp-0123456789ab");
    keepFile(".Zorv Audio Editor.json.tmp-ffffffffffff");
    keepFile(".notes.tmp-xyz");
    keepFile(".take.wav.tmp-0123456789AB");
    keepFile(".tmp-0123456789ab");
    keepFile("take.wav.tmp-0123456789ab");
    keepFile(".zorv-save-aaaaaaaaaaaaaaaa"); // a file where the writer makes a folder
    keepFolder(".zorv-save-0123456789abcdef", "mine.txt");
    keepFolder(".zorv-save-00000000000000cc", "audio.flac");
    keepFolder(".zorv-slices-fedcba9876543210", "1.wav");
    keepFolder(".zorv-slices-fedcba9876543210", ".zorv-save-00000000000000aa/audio.flac");
    keepFolder(".zorv-save-notes");
    keepFolder("zorv-save-0123456789abcdef");
    keepFolder(".zorv-save-0123456789abcde");
    keepFolder(".zorv-slices-0123456789abcdef0");
    keepFolder(".mine.tmp-0123456789ab");
    fs::create_directory(folder() / ".zorv-save-00000000000000bb"); // empty
    kept.push_back(".zorv-save-00000000000000bb");
    // A link to the user's folder in the shape of a temporary folder.
    fs::create_directory_symlink("Samples", folder() / ".zorv-slices-bbbbbbbbbbbbbbbb");
    kept.push_back(".zorv-slices-bbbbbbbbbbbbbbbb");
    std::sort(kept.begin(), kept.end());

    save(folder() / "take.wav", "new take");

    EXPECT_EQ(namesIn(folder()), kept);
    EXPECT_EQ(readFile(folder() / "take.wav"), "new take");
    EXPECT_EQ(readFile(folder() / "Samples" / "kick.wav"), "kick");
    EXPECT_TRUE(fs::is_symlink(folder() / ".zorv-slices-bbbbbbbbbbbbbbbb"));
    for (const fs::path& file : keptFiles)
        EXPECT_EQ(readFile(file), file.filename().string()) << file;
}

// A dead temporary is removed only while it holds nothing but what its
// writer put there: a file the person put in it keeps it, and a copy of it
// (another folder, with what the writer wrote) is the person's.
TEST_F(LockedTemporaryFolder, ADeadTemporaryHoldingAnythingElseStays)
{
    const DeadTemporary dead(folder());
    ASSERT_TRUE(dead.made());
    const std::vector<std::string> left = namesStartingWith(folder(), ".zorv-save-");
    ASSERT_EQ(left.size(), 1u);
    const fs::path held = folder() / left[0];
    const fs::path copy = folder() / ".zorv-save-0000000000000001";
    fs::copy(held, copy);
    writeFile(held / "mine.txt", "mine");
    const std::vector<std::string> inHeld = namesIn(held), inCopy = namesIn(copy);

    save(folder() / "take.wav", "take");

    EXPECT_EQ(readFile(held / "mine.txt"), "mine");
    EXPECT_EQ(namesIn(held), inHeld);
    EXPECT_EQ(namesIn(copy), inCopy);
    fs::remove(held / "mine.txt");
    save(folder() / "take.wav", "again");
    EXPECT_EQ(namesIn(folder()), (std::vector<std::string>{copy.filename().string(), "take.wav"}));
}

// A slice folder a killed export left goes when it holds nothing but the
// waiting slices the export staged and the save folder of the slice it was
// writing; a file the person put in it keeps it whole, however like a
// slice's its name is.
TEST_F(LockedTemporaryFolder, ADeadSliceFolderGoesOnlyWithNothingButTheExportsSlices)
{
    struct Case {
        const char* name;
        std::vector<std::string> slices;
        std::vector<std::string> persons;
    };
    const Case cases[] = {
        {"the slices", {"1.wav", "2.wav", "10.wav"}, {}},
        {"a file named in capitals", {"1.WAV", "2.WAV"}, {}},
        {"a file named without an extension", {"1.", "2."}, {}},
        {"a note named after a year", {"1.wav"}, {"2023.txt"}},
        {"a take numbered from zero", {"1.wav"}, {"01.wav"}},
        {"take zero", {"1.wav", "2.wav"}, {"0.wav"}},
        {"a copy", {"1.wav"}, {"1.wav.bak"}},
        {"a number alone", {"1.wav"}, {"2023"}},
        {"a file named in capitals among the slices", {"1.wav"}, {"2.WAV"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::KilledWriter killed([&] {
            std::error_code error;
            auto slices = LockedTemporary::folderIn(folder(), LockedTemporary::Kind::sliceFolder, error);
            if (!slices)
                return;
            for (const std::string& slice : c.slices)
                if (const auto staged = slices->stage(slice, error))
                    writeFile(*staged, "a slice");
            // The next slice's writer, stopped part-way.
            const auto writing = LockedTemporary::fileFor(slices->path() / "99.wav", error);
            if (writing)
                writeFile(writing->path(), "half a slice");
            test::KilledWriter::stopHere();
        });
        ASSERT_TRUE(killed.stopped());
        killed.kill();
        const std::vector<std::string> left = namesStartingWith(folder(), ".zorv-slices-");
        ASSERT_EQ(left.size(), 1u);
        const fs::path slices = folder() / left[0];
        ASSERT_EQ(namesStartingWith(slices, ".zorv-save-").size(), 1u);
        for (const std::string& name : c.persons)
            writeFile(slices / name, "the person's");
        const std::vector<std::string> inside = namesIn(slices);

        save(folder() / "take.wav", "take");

        if (c.persons.empty()) {
            EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"take.wav"});
        } else if (fs::is_directory(slices)) {
            EXPECT_EQ(namesIn(slices), inside);
            for (const std::string& name : c.persons)
                EXPECT_EQ(readFile(slices / name), "the person's");
        } else {
            ADD_FAILURE() << "removed with the person's files";
        }
        fs::remove_all(slices);
    }
}

// A dead save folder goes with whatever name its writer staged the file
// under, and only with that: a file of another name keeps it.
TEST_F(LockedTemporaryFolder, ADeadSaveFolderGoesWithTheFileItsWriterStagedAndNoOther)
{
    struct Case {
        const char* name;
        const char* staged;
        const char* written;
        bool goes;
    };
    const Case cases[] = {
        {"a name of the writer's choosing", "take.any", "take.any", true},
        {"a file the writer did not stage", "take.any", "audio.flac", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::KilledWriter killed([&] {
            std::error_code error;
            auto held = LockedTemporary::folderIn(folder(), LockedTemporary::Kind::saveFolder, error);
            if (!held || !held->stage(c.staged, error))
                return;
            writeFile(held->path() / c.written, "half of it");
            test::KilledWriter::stopHere();
        });
        ASSERT_TRUE(killed.stopped());
        killed.kill();
        const std::vector<std::string> left = namesStartingWith(folder(), ".zorv-save-");
        ASSERT_EQ(left.size(), 1u);

        save(folder() / "take.wav", "take");

        EXPECT_EQ(fs::exists(folder() / left[0]), !c.goes);
        fs::remove_all(folder() / left[0]);
    }
}

// In a folder several users write in (as /tmp), another user's temporaries
// are not this user's to remove, dead or not.
TEST_F(LockedTemporaryFolder, AnotherUsersTemporariesStay)
{
    const DeadTemporary theirs(folder());
    ASSERT_TRUE(theirs.made());
    const fs::path theirFolder = folder() / namesStartingWith(folder(), ".zorv-save-").at(0);
    const std::vector<std::string> theirNames = namesIn(theirFolder);
    const uid_t other = ::geteuid() + 1; // any user but this one
    std::vector<fs::path> given = {theirFolder};
    for (const std::string& name : theirNames)
        given.push_back(theirFolder / name);
    for (const fs::path& path : given) {
        if (::lchown(path.c_str(), other, other) != 0)
            GTEST_SKIP() << "giving a file to another user needs root (CAP_CHOWN): " << std::strerror(errno)
                         << ". An ordinary user has no other way to make one: every file it creates carries its own "
                            "uid (in a user namespace too, which maps that uid alone), and another user's file "
                            "mounted over the name (in a mount namespace) cannot be removed at all (EBUSY), so it "
                            "would not show that the sweep leaves it by choice.";
    }
    const DeadTemporary ours(folder());
    ASSERT_TRUE(ours.made());
    ASSERT_EQ(namesStartingWith(folder(), ".zorv-save-").size(), 2u);

    save(folder() / "take.wav", "take");

    EXPECT_EQ(namesIn(folder()), (std::vector<std::string>{theirFolder.filename().string(), "take.wav"}))
        << "the sweep did not run";
    EXPECT_EQ(namesIn(theirFolder), theirNames);
    EXPECT_EQ(readFile(theirFolder / "audio.flac"), "fLaC, half of it");
}

TEST_F(LockedTemporaryFolder, AWriteKilledPartWayKeepsTheOriginalAndItsTemporaryGoesAtTheNextWrite)
{
    const fs::path take = folder() / "take.wav";
    save(take, "original");

    test::KilledWriter writer([&] {
        test::KilledWriter::stopAtFileSize(4096);
        std::string error;
        writeFileAtomically(take, std::string(1 << 16, 'n'), error);
    });
    ASSERT_TRUE(writer.stopped());
    const std::vector<std::string> held = namesStartingWith(folder(), ".zorv-save-");
    ASSERT_EQ(held.size(), 1u);
    const auto stoppedAt = [&] {
        for (const auto& entry : fs::directory_iterator(folder() / held[0]))
            if (entry.file_size() == 4096u)
                return true;
        return false;
    };
    EXPECT_TRUE(stoppedAt()) << "not stopped part-way";

    // While the writer lives, its temporary is left alone.
    save(folder() / "other.txt", "1");
    EXPECT_EQ(namesStartingWith(folder(), ".zorv-save-"), held);

    writer.kill();
    EXPECT_EQ(readFile(take), "original");
    EXPECT_EQ(namesStartingWith(folder(), ".zorv-save-"), held);

    save(folder() / "other.txt", "2");
    EXPECT_EQ(namesIn(folder()), (std::vector<std::string> {"other.txt", "take.wav"}));
    EXPECT_EQ(readFile(take), "original");
}

// A write in a process out of file descriptors makes its folder and cannot
// open it: its temporary fails saying so, and takes the folder it made with
// it (empty and unmarked, no sweep would ever remove it).
TEST_F(LockedTemporaryFolder, AWriteOutOfDescriptorsLeavesNoFolderBehind)
{
    const fs::path take = folder() / "take.wav";
    save(take, "original");
    test::inChildProcess([&] {
        // Every descriptor from the lowest free one on refused.
        const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(lowest, 0);
        ::close(lowest);
        rlimit before {};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
        rlimit limit = before;
        limit.rlim_cur = rlim_t(lowest);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
        // Asked for directly, and looked at once descriptors are free again:
        // the sanitizers check every virtual call through a pipe.
        std::error_code error;
        const bool made = LockedTemporary::fileFor(take, error).has_value();
        const int why = error.value();
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
        EXPECT_FALSE(made);
        EXPECT_EQ(why, EMFILE) << std::strerror(why);
    });
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"take.wav"});
    EXPECT_EQ(readFile(take), "original");
}

TEST_F(LockedTemporaryFolder, TemporariesHeldByAnotherThreadStayAndGoOnceReleased)
{
    std::error_code error;
    std::vector<LockedTemporary> held;
    std::optional<LockedTemporary> made[] = {
        LockedTemporary::fileFor(folder() / "take.wav", error),
        LockedTemporary::folderIn(folder(), LockedTemporary::Kind::saveFolder, error),
        LockedTemporary::folderIn(folder(), LockedTemporary::Kind::sliceFolder, error),
    };
    for (std::optional<LockedTemporary>& one : made) {
        ASSERT_TRUE(one) << error.message();
        held.push_back(std::move(*one));
    }
    ASSERT_EQ(namesIn(folder()).size(), 3u);
    // The shapes the writers above and the sweep rely on: a file's
    // temporary lies in a save folder of its own.
    const fs::path folders[] = {held[0].path().parent_path(), held[1].path(), held[2].path()};
    const char* shapes[] = {R"(\.zorv-save-[0-9a-f]{16})", R"(\.zorv-save-[0-9a-f]{16})", R"(\.zorv-slices-[0-9a-f]{16})"};
    for (size_t i = 0; i < held.size(); ++i) {
        EXPECT_EQ(folders[i].parent_path(), folder());
        EXPECT_TRUE(std::regex_match(folders[i].filename().string(), std::regex(shapes[i]))) << folders[i];
    }

    std::thread other([&] { save(folder() / "other.txt", "other"); });
    other.join();
    for (const LockedTemporary& temporary : held)
        EXPECT_TRUE(fs::exists(temporary.path())) << temporary.path();

    // Released: they go with their holders.
    held.clear();
    save(folder() / "other.txt", "again");
    EXPECT_EQ(namesIn(folder()), std::vector<std::string> {"other.txt"});
}

} // namespace
} // namespace zorv::platform
