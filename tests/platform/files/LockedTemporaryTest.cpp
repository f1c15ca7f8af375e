// Temporaries that a killed write leaves beside a user's file go at the next
// write into that folder; those of writes still running, and the user's own
// files, stay.
#include "platform/files/AtomicFile.h"
#include "platform/files/LockedTemporary.h"
#include "platform/files/StagingFolder.h"
#include "support/InChildProcess.h"
#include "support/KilledWriter.h"
#include "support/TempFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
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
    const fs::path& folder() const { return dir.path(); }

    test::TempFolder dir;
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

// What a folder holds: each name with a file's bytes, "(folder)" or
// "(link)".
std::map<std::string, std::string> holdingsOf(const fs::path& folder)
{
    std::map<std::string, std::string> held;
    for (const std::string& name : namesIn(folder)) {
        const fs::path path = folder / name;
        held[name] = fs::is_symlink(path) ? "(link)" : fs::is_directory(path) ? "(folder)" : readFile(path);
    }
    return held;
}

// A folder of that name in folder, holding these files (a name closed by
// '/' is a folder).
fs::path handMade(const fs::path& folder, const std::string& name,
    const std::vector<std::pair<std::string, std::string>>& files = {})
{
    fs::create_directory(folder / name);
    for (const auto& [file, bytes] : files) {
        if (file.ends_with('/'))
            fs::create_directory(folder / name / file);
        else
            writeFile(folder / name / file, bytes);
    }
    return folder / name;
}

// The temporary a writer killed as it wrote its mark left, once the mark
// held `bytes` (0: killed at its first write).
fs::path killedWritingItsMark(const fs::path& folder, LockedTemporary::Kind kind, rlim_t bytes = 0)
{
    test::KilledWriter killed([&] {
        test::KilledWriter::stopAtFileSize(bytes);
        std::error_code error;
        if (kind == LockedTemporary::Kind::file)
            LockedTemporary::fileFor(folder / "take.wav", error);
        else
            LockedTemporary::folderIn(folder, kind, error);
    });
    EXPECT_TRUE(killed.stopped()) << "not stopped at its first write";
    killed.kill();
    const std::vector<std::string> left = namesStartingWith(folder, ".zorv-");
    return left.size() == 1 ? folder / left[0] : fs::path();
}

// The slice folder a slice export killed part-way left: the slices named
// staged in it, the next slice's writer (its own save folder) stopped
// half-way through `next`. Empty where it left none or more than one.
fs::path sliceExportKilledPartWay(const fs::path& folder, const std::vector<std::string>& staged,
    const std::string& next)
{
    test::KilledWriter killed([&] {
        std::error_code error;
        auto slices = LockedTemporary::folderIn(folder, LockedTemporary::Kind::sliceFolder, error);
        if (!slices)
            return;
        for (const std::string& slice : staged)
            if (const auto file = slices->stage(slice, error))
                writeFile(*file, "a slice");
        const auto writing = LockedTemporary::fileFor(slices->path() / next, error);
        if (writing)
            writeFile(writing->path(), "half a slice");
        test::KilledWriter::stopHere();
    });
    EXPECT_TRUE(killed.stopped()) << "the export did not get to its stop";
    killed.kill();
    const std::vector<std::string> left = namesStartingWith(folder, ".zorv-slices-");
    return left.size() == 1 ? folder / left[0] : fs::path();
}

// Files and folders of the person's that merely have the shape of a
// temporary stay; what a killed write left goes.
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

// A dead temporary is known by the name its mark gives it, which lasts
// where its inode does not (FAT through FUSE numbers inodes anew at each
// mount): the same folder under a new inode goes; under another name it is
// the person's.
TEST_F(LockedTemporaryFolder, ADeadTemporaryIsKnownByItsNameNotItsInode)
{
    struct Case {
        const char* name;
        const char* calledNow; // nullptr: its own name
        bool goes;
    };
    const Case cases[] = {
        {"under its own name", nullptr, true},
        {"under another name", ".zorv-save-0000000000000001", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ChildCalls::part([&] {
            const DeadTemporary dead(folder());
            ASSERT_TRUE(dead.made());
            const std::vector<std::string> left = namesStartingWith(folder(), ".zorv-save-");
            ASSERT_EQ(left.size(), 1u);
            const fs::path held = folder() / left[0];
            const fs::path now = folder() / (c.calledNow ? c.calledNow : left[0]);
            // Copied and the original removed: another inode, what the writer
            // wrote in it.
            fs::copy(held, folder() / "copy", fs::copy_options::recursive);
            fs::remove_all(held);
            fs::rename(folder() / "copy", now);
            const std::vector<std::string> inside = namesIn(now);
            ASSERT_EQ(inside, (std::vector<std::string>{".zorv-staging", "audio.flac"}));

            save(folder() / "take.wav", "take");

            if (c.goes) {
                EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"take.wav"});
            } else {
                EXPECT_EQ(namesIn(folder()), (std::vector<std::string>{now.filename().string(), "take.wav"}));
                EXPECT_EQ(namesIn(now), inside);
            }
            fs::remove_all(now);
        });
    }
}

// A writer killed before its mark was on disk, once its folder was made or
// at its first write (a power cut may leave the same), staged nothing: its
// folder goes while it holds nothing but a missing or empty mark. A folder
// of that name that holds anything else is the person's.
TEST_F(LockedTemporaryFolder, ADeadFolderWithoutAWrittenMarkGoesWhileItHoldsNothingElse)
{
    using Kind = LockedTemporary::Kind;
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path&)> leave;
        bool goes;
    };
    const Case cases[] = {
        {"a save killed once its folder was made",
            [](const fs::path& at) { return handMade(at, ".zorv-save-0123456789abcdef"); }, true},
        {"an export killed once its folder was made",
            [](const fs::path& at) { return handMade(at, ".zorv-slices-0123456789abcdef"); }, true},
        {"an atomic save killed at its first write",
            [](const fs::path& at) { return killedWritingItsMark(at, Kind::file); }, true},
        {"a save killed at its first write",
            [](const fs::path& at) { return killedWritingItsMark(at, Kind::saveFolder); }, true},
        {"an export killed at its first write",
            [](const fs::path& at) { return killedWritingItsMark(at, Kind::sliceFolder); }, true},
        // The mark's first line is 61 bytes, and an atomic save lists its
        // file right after it.
        {"an atomic save killed 1 byte into its mark",
            [](const fs::path& at) { return killedWritingItsMark(at, Kind::file, 1); }, true},
        {"an atomic save killed 50 bytes into its mark",
            [](const fs::path& at) { return killedWritingItsMark(at, Kind::file, 50); }, true},
        {"an atomic save killed listing its file",
            [](const fs::path& at) { return killedWritingItsMark(at, Kind::file, 69); }, true},
        {"an export killed listing its second slice",
            [](const fs::path& at) {
                const std::string name = ".zorv-slices-0123456789abcdef";
                return handMade(at, name,
                    {{".zorv-staging", "Zorv Audio Editor staging folder " + name + "\n1.wav" + '\0' + "2.w"},
                        {"1.wav", "slice"}});
            },
            true},
        {"a partial mark and a file of the person's",
            [](const fs::path& at) {
                return handMade(at, ".zorv-save-0123456789abcdef",
                    {{".zorv-staging", "Zorv Audio Editor sta"}, {"mine.txt", "mine"}});
            },
            false},
        {"a mark's last name cut short and the person's file of that name",
            [](const fs::path& at) {
                const std::string name = ".zorv-slices-0123456789abcdef";
                return handMade(at, name,
                    {{".zorv-staging", "Zorv Audio Editor staging folder " + name + "\n1.wav" + '\0' + "2.w"},
                        {"1.wav", "slice"}, {"2.w", "mine"}});
            },
            false},
        {"an empty mark and a file of the person's",
            [](const fs::path& at) {
                return handMade(at, ".zorv-save-0123456789abcdef", {{".zorv-staging", ""}, {"mine.txt", "mine"}});
            },
            false},
        {"an empty mark and a save folder",
            [](const fs::path& at) {
                return handMade(at, ".zorv-slices-0123456789abcdef",
                    {{".zorv-staging", ""}, {".zorv-save-0123456789abcdef/", ""}});
            },
            false},
        {"the person's file named as the mark",
            [](const fs::path& at) { return handMade(at, ".zorv-save-0123456789abcdef", {{".zorv-staging", "notes"}}); },
            false},
        {"the person's folder named as the mark",
            [](const fs::path& at) { return handMade(at, ".zorv-save-0123456789abcdef", {{".zorv-staging/", ""}}); },
            false},
        {"a link named as the mark",
            [](const fs::path& at) {
                const fs::path made = handMade(at, ".zorv-save-0123456789abcdef");
                fs::create_symlink("../take.wav", made / ".zorv-staging");
                return made;
            },
            false},
        {"an empty folder of another name",
            [](const fs::path& at) { return handMade(at, ".zorv-save-0123456789abcde"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ChildCalls::part([&] {
            const fs::path left = c.leave(folder());
            ASSERT_FALSE(left.empty());
            const std::map<std::string, std::string> held = holdingsOf(left);

            save(folder() / "take.wav", "take");

            EXPECT_EQ(fs::exists(fs::symlink_status(left)), !c.goes);
            if (!c.goes) {
                EXPECT_EQ(holdingsOf(left), held);
            }
            fs::remove_all(left);
        });
    }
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
        test::ChildCalls::part([&] {
            const fs::path slices = sliceExportKilledPartWay(folder(), c.slices, "99.wav");
            ASSERT_FALSE(slices.empty()) << "no one slice folder left";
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
        });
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
        test::ChildCalls::part([&] {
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
        });
    }
}

// In a folder several users write in (as /tmp), another user's temporaries
// are not this user's to remove, dead or not, with or without a mark.
TEST_F(LockedTemporaryFolder, AnotherUsersTemporariesStay)
{
    const DeadTemporary theirs(folder());
    ASSERT_TRUE(theirs.made());
    const fs::path theirFolder = folder() / namesStartingWith(folder(), ".zorv-save-").at(0);
    const std::vector<std::string> theirNames = namesIn(theirFolder);
    const fs::path unmarked = handMade(folder(), ".zorv-save-00000000000000e0");
    const fs::path emptyMark = handMade(folder(), ".zorv-slices-00000000000000e1", {{".zorv-staging", ""}});
    const uid_t other = ::geteuid() + 1; // any user but this one
    std::vector<fs::path> given = {theirFolder, unmarked, emptyMark, emptyMark / ".zorv-staging"};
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
    ASSERT_EQ(namesStartingWith(folder(), ".zorv-save-").size(), 3u);

    save(folder() / "take.wav", "take");

    std::vector<std::string> kept = {theirFolder.filename().string(), unmarked.filename().string(),
        emptyMark.filename().string(), "take.wav"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(namesIn(folder()), kept) << "the sweep did not run";
    EXPECT_EQ(namesIn(theirFolder), theirNames);
    EXPECT_EQ(namesIn(emptyMark), std::vector<std::string>{".zorv-staging"});
    EXPECT_EQ(readFile(theirFolder / "audio.flac"), "fLaC, half of it");
}

// A save folder in a dead slice folder of this user is a slice writer's only
// while it is of the slice folder's owner too: another user's keeps both.
TEST_F(LockedTemporaryFolder, AnotherUsersSaveFolderInADeadSliceFolderKeepsIt)
{
    const fs::path slices = sliceExportKilledPartWay(folder(), {"1.wav"}, "2.wav");
    ASSERT_FALSE(slices.empty()) << "no one slice folder left";
    const std::vector<std::string> writers = namesStartingWith(slices, ".zorv-save-");
    ASSERT_EQ(writers.size(), 1u);
    const fs::path theirs = slices / writers[0];
    const std::vector<std::string> theirNames = namesIn(theirs);
    const uid_t other = ::geteuid() + 1; // any user but this one
    std::vector<fs::path> given = {theirs};
    for (const std::string& name : theirNames)
        given.push_back(theirs / name);
    for (const fs::path& path : given) {
        if (::lchown(path.c_str(), other, other) != 0)
            GTEST_SKIP() << "giving a file to another user needs root (CAP_CHOWN): " << std::strerror(errno);
    }
    const std::vector<std::string> inside = namesIn(slices);

    save(folder() / "take.wav", "take");

    ASSERT_TRUE(fs::is_directory(slices)) << "removed with another user's save folder";
    EXPECT_EQ(namesIn(slices), inside);
    EXPECT_EQ(namesIn(theirs), theirNames);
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

// Writers making temporaries in one folder at once each get theirs, though
// the sweep of one may find another's folder just made, still empty and not
// yet locked, and take it for one a killed writer left.
TEST_F(LockedTemporaryFolder, WritersMakingTemporariesAtOnceEachGetOne)
{
    constexpr int writers = 4, temporariesEach = 200;
    std::mutex guard;
    std::vector<std::string> failures;
    std::vector<std::thread> running;
    for (int writer = 0; writer < writers; ++writer)
        running.emplace_back([&] {
            for (int made = 0; made < temporariesEach; ++made) {
                std::error_code error;
                if (!LockedTemporary::fileFor(folder() / "take.wav", error)) {
                    const std::lock_guard<std::mutex> locked(guard);
                    failures.push_back(error.message());
                }
            }
        });
    for (std::thread& writer : running)
        writer.join();

    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{});
}

// The race above, every time: another writer's sweep takes the folder this
// writer has just made, still empty and not yet locked, before it is opened.
// The writer makes another.
TEST_F(LockedTemporaryFolder, AFolderAnotherWritersSweepTookBeforeItWasOpenedIsMadeAgain)
{
    std::vector<fs::path> made;
    StagingFolder::afterMaking = [&](const fs::path& path) {
        made.push_back(path);
        if (made.size() > 1)
            return;
        // Another writer starts in the folder now, and its sweep runs.
        std::error_code otherError;
        EXPECT_TRUE(LockedTemporary::fileFor(folder() / "other.wav", otherError)) << otherError.message();
        EXPECT_FALSE(fs::exists(path)) << "the other writer's sweep left the folder";
    };
    std::error_code error;
    const std::optional<LockedTemporary> temporary = LockedTemporary::fileFor(folder() / "take.wav", error);
    StagingFolder::afterMaking = nullptr;

    ASSERT_TRUE(temporary) << error.message();
    ASSERT_EQ(made.size(), 3u) << "the first, the other writer's, another";
    EXPECT_EQ(temporary->path().parent_path(), made[2]);
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{made[2].filename().string()});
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


// The folder a temporary was made in is moved or renamed while its writer
// holds it: the temporary goes all the same, with what was staged in it (a
// slice folder's writer's save folder too), from where the folder is now.
// What else the folder holds stays.
TEST_F(LockedTemporaryFolder, ATemporaryGoesFromWhereverItsFolderWasMoved)
{
    for (const LockedTemporary::Kind kind :
        {LockedTemporary::Kind::file, LockedTemporary::Kind::saveFolder, LockedTemporary::Kind::sliceFolder}) {
        SCOPED_TRACE(int(kind));
        const fs::path before = folder() / "before", after = folder() / "after";
        fs::create_directory(before);
        writeFile(before / "take.wav", "the person's");
        {
            std::error_code error;
            std::optional<LockedTemporary> held = kind == LockedTemporary::Kind::file
                ? LockedTemporary::fileFor(before / "take.wav", error)
                : LockedTemporary::folderIn(before, kind, error);
            ASSERT_TRUE(held) << error.message();
            if (kind == LockedTemporary::Kind::file) {
                writeFile(held->path(), "half of it");
            } else {
                const auto staged = held->stage("1.wav", error);
                ASSERT_TRUE(staged) << error.message();
                writeFile(*staged, "a slice");
                // A slice's own writer, still at work in it.
                std::optional<LockedTemporary> writer = LockedTemporary::fileFor(held->path() / "2.wav", error);
                ASSERT_TRUE(writer) << error.message();
                fs::rename(before, after);
                writer.reset();
                fs::rename(after, before);
            }
            fs::rename(before, after);
            ASSERT_EQ(namesStartingWith(after, ".zorv-").size(), 1u);
        }
        EXPECT_EQ(namesIn(after), std::vector<std::string>{"take.wav"});
        EXPECT_EQ(readFile(after / "take.wav"), "the person's");
        fs::remove_all(after);
    }
}

} // namespace
} // namespace zorv::platform
