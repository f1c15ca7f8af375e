// On a FAT stick mounted through FUSE, a file system that keeps no modes or
// owners (its chmod and chown answer ENOSYS), both writers save as cp writes
// there, in place and to a new name, and leave nothing behind: the mount's
// owner and, on a stick shared with every user, anybody else. Where the
// stick refuses the write, the save says so in its words and the original
// stays.
#include "audio/file/ContentsReader.h"
#include "audio/file/ContentsWriter.h"
#include "platform/files/AtomicFile.h"
#include "support/FatStick.h"
#include "support/FileAccess.h"
#include "support/Fixtures.h"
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
#include <optional>
#include <string>
#include <utility>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::namesIn;
using test::outputOf;
using test::readFile;

struct Format {
    const char* fixture;
    const char* extension;
};

// The own writer (WAV, through the atomic writer) and the platform writer.
const Format kFormats[] = {{"sox-noise-24bit-stereo.wav", "wav"}, {"flac-24bit-stereo.flac", "flac"}};

// Owner, group and mode as stat shows them.
std::tuple<uid_t, gid_t, mode_t> ownershipOf(const fs::path& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return {};
    return {info.st_uid, info.st_gid, mode_t(info.st_mode & 07777)};
}

void copy(const char* fixture, const fs::path& to)
{
    ASSERT_TRUE(outputOf({"cp", test::fixturePath(fixture).string(), to.string()})) << to;
}

AudioFileContents reversed(const fs::path& file)
{
    AudioFileContents contents = ContentsReader::read(file);
    std::reverse(contents.buffer.mutableSamples().begin(), contents.buffer.mutableSamples().end());
    return contents;
}

// Why a plain write of bytes to a new file at path fails (0 when it does
// not); what it made goes again.
int plainWriteError(const fs::path& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    const bool written = platform::writeAll(fd, bytes);
    const int error = written ? 0 : errno;
    ::close(fd);
    ::unlink(path.c_str());
    return error;
}

// Each test's saves run in a child process: a call stuck on the stick (its
// file system spinning without an answer) holds the child alone, which is
// killed, the stick torn down and the test failed when it is found hung,
// so that no stuck call holds the run.
class FatStickSaves : public testing::Test {
protected:
    void SetUp() override
    {
        // Others pass through to the stick.
        ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
        if (stick.whyNot())
            GTEST_SKIP() << *stick.whyNot();
    }
    void onTheStick(const std::function<void()>& work)
    {
        test::inChildProcess(work, test::childHangsAfter, [this] { stick.tearDown(); });
    }
    static bool root() { return ::geteuid() == 0; }
    // The mount's owner and, on a shared stick, another user, whom the
    // kernel refuses every change of a file's mode and ACL there.
    static std::vector<std::pair<const char*, std::optional<test::Saver>>> savers()
    {
        std::vector<std::pair<const char*, std::optional<test::Saver>>> all = {{"the mount's owner", std::nullopt}};
        if (root())
            all.emplace_back("another user", test::ordinarySaver());
        return all;
    }

private:
    test::TempFolder dir_;

protected:
    // Shared with every user where root mounts it, as a stick mounted for
    // the whole machine is: every file shows the mount's owner.
    test::FatStick stick{dir_.path(), 2048, root()};
};

// The mount's owner saves, and so does any other user of a shared stick,
// whom the kernel refuses every change of a file's mode and ACL there.
TEST_F(FatStickSaves, InPlaceAndToANewNameAsCpWrites)
{
    for (const auto& [who, saver] : savers()) {
        SCOPED_TRACE(who);
        onTheStick([&, &saver = saver] {
            for (const Format& format : kFormats) {
                SCOPED_TRACE(format.extension);
                const auto named = [&](const char* stem) {
                    return stick.path() / (stem + std::string(".") + format.extension);
                };
                copy(format.fixture, named("take"));
                copy(format.fixture, named("copied"));
                const AudioFileContents edited = reversed(named("take"));
                std::optional<test::ActingAs> acting;
                if (saver) {
                    acting.emplace(*saver);
                    ASSERT_TRUE(acting->ok());
                }

                for (const char* stem : {"take", "new"}) {
                    SCOPED_TRACE(stem);
                    try {
                        ContentsWriter::write(edited, named(stem));
                    } catch (const std::exception& error) {
                        ADD_FAILURE() << error.what();
                    }
                    EXPECT_EQ(ContentsReader::read(named(stem)).buffer, edited.buffer);
                    EXPECT_EQ(ownershipOf(named(stem)), ownershipOf(named("copied")));
                }
                EXPECT_EQ(namesIn(stick.path()),
                    (std::vector<std::string>{named("copied").filename().string(), named("new").filename().string(),
                        named("take").filename().string()}));
                acting.reset();
                for (const char* stem : {"take", "new", "copied"})
                    fs::remove(named(stem));
            }
        });
    }
}

// The stick refuses a rename that must not replace (RENAME_NOREPLACE) and
// keeps no hard links: a file still takes a name that is free, and a name
// that is taken stays the file it was.
TEST_F(FatStickSaves, ARenameThatMustNotReplaceTakesAFreeNameAndLeavesATakenOne)
{
    onTheStick([this] {
        const fs::path mine = stick.path() / "mine.wav";
        const fs::path taken = stick.path() / "taken.wav";
        const fs::path free = stick.path() / "free.wav";
        test::writeFile(mine, "mine");
        test::writeFile(taken, "theirs");

        EXPECT_EQ(platform::renameWithoutReplacing(mine, taken), std::errc::file_exists);
        EXPECT_EQ(readFile(taken), "theirs");
        EXPECT_EQ(readFile(mine), "mine");

        EXPECT_EQ(platform::renameWithoutReplacing(mine, free).message(), std::error_code().message());
        EXPECT_EQ(readFile(free), "mine");
        EXPECT_EQ(namesIn(stick.path()), (std::vector<std::string>{"free.wav", "taken.wav"}));
    });
}

// What a save killed part-way, or at its first write, left on the stick goes
// at the next save of the same person, though the stick shows every file as
// its mount's owner's, and though it was mounted again meanwhile (which
// numbers its inodes anew).
TEST_F(FatStickSaves, WhatAKilledSaveLeftGoesAtTheNextSave)
{
    struct Case {
        const char* name;
        rlim_t stoppedAt; // bytes
        bool mountedAgain;
    };
    const Case cases[] = {
        {"killed part-way", 8192, false},
        {"killed part-way, then mounted again", 8192, true},
        {"killed at its first write, then mounted again", 0, true},
    };
    for (const auto& [who, saver] : savers()) {
        SCOPED_TRACE(who);
        const auto actAs = [&saver = saver](std::optional<test::ActingAs>& acting) {
            if (saver)
                acting.emplace(*saver);
            return !acting || acting->ok();
        };
        for (const Format& format : kFormats) {
            SCOPED_TRACE(format.extension);
            const fs::path take = stick.path() / (std::string("take.") + format.extension);
            const fs::path other = stick.path() / (std::string("other.") + format.extension);
            const std::string original = readFile(test::fixturePath(format.fixture));
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                onTheStick([&] {
                    test::ChildCalls::onlyInTheTest([&] { copy(format.fixture, take); });
                    const AudioFileContents contents = ContentsReader::read(take);
                    std::optional<test::ActingAs> acting;
                    ASSERT_TRUE(actAs(acting));
                    test::KilledWriter writer([&] {
                        test::KilledWriter::stopAtFileSize(c.stoppedAt);
                        ContentsWriter::write(contents, take);
                    });
                    ASSERT_TRUE(writer.stopped()) << "the save ended before it was stopped";
                    writer.kill();
                    ASSERT_EQ(test::namesStartingWith(stick.path(), ".zorv-save-").size(), 1u);
                });
                if (c.mountedAgain) {
                    stick.remount(false);
                    ASSERT_FALSE(stick.whyNot()) << *stick.whyNot();
                }
                onTheStick([&] {
                    std::optional<test::ActingAs> acting;
                    ASSERT_TRUE(actAs(acting));
                    ContentsWriter::write(ContentsReader::read(take), other);
                    EXPECT_EQ(namesIn(stick.path()),
                        (std::vector<std::string>{other.filename().string(), take.filename().string()}));
                    EXPECT_EQ(readFile(take), original);
                    acting.reset();
                    for (const std::string& name : namesIn(stick.path()))
                        fs::remove_all(stick.path() / name);
                });
            }
        }
    }
}

// Read-only, and full: the save fails with the reason the stick gives a
// plain write of a file there, and the original stays as it was.
TEST_F(FatStickSaves, ARefusalOfTheStickIsReportedInItsWordsAndTheOriginalStays)
{
    const fs::path take = stick.path() / "take.wav";
    onTheStick([&] { copy(kFormats[0].fixture, take); });
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "full");
        stick.remount(readOnly);
        ASSERT_FALSE(stick.whyNot()) << *stick.whyNot();
        onTheStick([&] {
            const std::string original = readFile(take);
            const AudioFileContents edited = reversed(take);
            if (!readOnly) {
                // Filled to the last byte.
                std::ofstream filler(stick.path() / "filler", std::ios::binary);
                const std::string block(4096, 'x');
                while (filler.write(block.data(), block.size())) {
                }
            }
            const int plain = plainWriteError(stick.path() / "plain", original);
            ASSERT_NE(plain, 0) << "the stick took a plain write";
            try {
                ContentsWriter::write(edited, take);
                ADD_FAILURE() << "written";
            } catch (const std::exception& error) {
                const std::string message = error.what();
                EXPECT_NE(message.find(take.string() + ": "), std::string::npos) << message;
                EXPECT_TRUE(message.ends_with(std::strerror(plain))) << message;
            }
            EXPECT_EQ(readFile(take), original);
        });
    }
}

} // namespace
} // namespace zorv
