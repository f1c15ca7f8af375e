// The own writer (WAV, AIFF) and the platform writer (FLAC and the rest)
// save alike: privately until the file is complete, through a symbolic link
// to the file it names, never over a write-protected file or another
// program's version, and with the same words when they cannot.
#include "audio/file/ContentsReader.h"
#include "audio/file/ContentsWriter.h"
#include "support/FileModes.h"
#include "support/Fixtures.h"
#include "support/SharedFolders.h"
#include "support/TestFiles.h"
#include "support/WriteFailures.h"
#include "support/WrittenStamp.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::modeOf;
using test::namesIn;
using test::readFile;
using test::ScopedUmask;

struct Writer {
    const char* name;
    const char* fixture;
    const char* extension;
};

void PrintTo(const Writer& writer, std::ostream* out)
{
    *out << writer.name;
}

const Writer kWriters[] = {
    {"own", "sox-noise-24bit-stereo.wav", "wav"},
    {"platform", "flac-24bit-stereo.flac", "flac"},
};

// A copy of the writer's fixture as "take.<ext>" in a folder of its own, and
// contents to save over it: its audio reversed.
class WritersAlike : public testing::TestWithParam<Writer> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        fs::copy_file(test::fixturePath(GetParam().fixture), take);
        original = readFile(take);
        edited = ContentsReader::read(take);
        std::reverse(edited.buffer.mutableSamples().begin(), edited.buffer.mutableSamples().end());
    }
    fs::path folder() const { return fs::path(dir_.path().toStdString()); }
    fs::path named(const std::string& stem) const { return folder() / (stem + "." + GetParam().extension); }
    // The entries a write left in a folder beside the files it was given.
    std::vector<std::string> hidden(const fs::path& in) const
    {
        std::vector<std::string> found;
        for (const std::string& name : namesIn(in))
            if (name.starts_with("."))
                found.push_back(name);
        return found;
    }

private:
    QTemporaryDir dir_;

protected:
    const fs::path take = named("take");
    std::string original;
    AudioFileContents edited;
};

// With a umask that lets anybody read every new file, what the writer puts
// beside the file is still readable by nobody else until it is complete;
// the platform writer's staging folder is the user's alone (0700).
TEST_P(WritersAlike, NothingIsReadableByOthersBeforeTheFileTakesItsMode)
{
    fs::permissions(take, fs::perms(0600));
    const ScopedUmask umask(0);
    platform::ReplaceOptions options;
    bool looked = false;
    options.hooks.beforeReplace = [&](const fs::path& temporary) {
        looked = true;
        EXPECT_FALSE(test::othersCanRead(temporary, folder())) << temporary;
        if (temporary.parent_path() != folder()) {
            EXPECT_EQ(temporary.parent_path().parent_path(), folder());
            EXPECT_EQ(modeOf(temporary.parent_path()), 0700u) << temporary.parent_path();
        }
    };
    ContentsWriter::write(edited, take, options);
    EXPECT_TRUE(looked);
    EXPECT_EQ(modeOf(take), 0600u);
    EXPECT_EQ(ContentsReader::read(take).buffer, edited.buffer);
}

// A new file gets the mode any program's new file gets under the umask;
// a file replaced keeps its own.
TEST_P(WritersAlike, AFileEndsWithTheModeOfTheFileItReplacesOrOfANewFile)
{
    const ScopedUmask umask(027);
    ContentsWriter::write(edited, named("new"));
    EXPECT_EQ(modeOf(named("new")), 0640u);
    fs::permissions(take, fs::perms(0604));
    ContentsWriter::write(edited, take);
    EXPECT_EQ(modeOf(take), 0604u);
}

// Saved through a link (a library of links to the files): the file the link
// names is replaced, beside it, and the link stays a link.
TEST_P(WritersAlike, ALinkIsFollowedToTheFileItNames)
{
    const fs::path links = folder() / "links";
    fs::create_directory(links);
    const fs::path link = links / take.filename();
    fs::create_symlink(fs::path("..") / take.filename(), link);
    platform::ReplaceOptions options;
    std::optional<fs::path> staged;
    options.hooks.beforeReplace = [&](const fs::path& temporary) { staged = fs::canonical(temporary); };

    ContentsWriter::write(edited, link, options);

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), fs::path("..") / take.filename());
    EXPECT_EQ(ContentsReader::read(take).buffer, edited.buffer);
    ASSERT_TRUE(staged);
    EXPECT_TRUE(staged->string().starts_with(fs::canonical(folder()).string() + "/.")) << *staged;
    EXPECT_EQ(namesIn(links), std::vector<std::string>{take.filename().string()});
    EXPECT_TRUE(hidden(folder()).empty());
}

// A file the person may not write (their own, marked so) is refused before
// anything is written, as root too; with the system's words.
TEST_P(WritersAlike, AWriteProtectedFileIsRefused)
{
    fs::permissions(take, fs::perms(0444));
    for (const fs::path& destination : {take, folder() / ("link." + std::string(GetParam().extension))}) {
        SCOPED_TRACE(destination);
        if (destination != take)
            fs::create_symlink(take.filename(), destination);
        try {
            ContentsWriter::write(edited, destination);
            ADD_FAILURE() << "replaced";
        } catch (const platform::WriteProtectedError& error) {
            EXPECT_EQ(std::string(error.what()), "cannot replace " + take.string() + ": " + std::strerror(EACCES));
        }
        EXPECT_EQ(readFile(take), original);
        EXPECT_EQ(modeOf(take), 0444u);
        EXPECT_TRUE(hidden(folder()).empty());
    }
    // So are bare bytes (a clip, the codec tool's stream).
    EXPECT_THROW(ContentsWriter::writeBytes(ByteString{1, 2, 3}, take), platform::WriteProtectedError);
    EXPECT_EQ(readFile(take), original);
}

// The file is writable, the folder is not: no temporary can be made beside
// it, and both writers say so in the same words, naming the folder and why
// it matters.
TEST(WritersAlikeErrors, AFolderWithoutRoomForATemporarySaysSoForEitherWriter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path folder = dir.path().toStdString();
    std::vector<std::string> messages;
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        const fs::path file = folder / (std::string("take.") + writer.extension);
        fs::copy_file(test::fixturePath(writer.fixture), file);
        const AudioFileContents contents = ContentsReader::read(file);
        const test::ReadOnlyFolder readOnly(folder);
        if (!readOnly.ok())
            GTEST_SKIP() << "this process writes in read-only folders";
        try {
            ContentsWriter::write(contents, file);
            ADD_FAILURE() << "written";
        } catch (const std::exception& error) {
            std::string message = error.what();
            // The same words but for the file's name.
            const size_t name = message.find(file.string());
            ASSERT_NE(name, std::string::npos) << message;
            message.replace(name, file.string().size(), "FILE");
            messages.push_back(message);
        }
    }
    EXPECT_EQ(messages, std::vector<std::string>(2, "cannot write FILE: the folder " + folder.string()
                                                        + " does not let you create files in it, and a file is saved "
                                                          "as a new one made there that takes its place, never "
                                                          "written in place"));
}

// Another program puts its version at the path while the file is written
// (over the file, or where there was none): nothing is replaced, the
// temporary goes, the other version stays whole.
TEST_P(WritersAlike, AnotherProgramsVersionArrivingMeanwhileStays)
{
    for (const fs::path& destination : {take, named("new")}) {
        SCOPED_TRACE(destination);
        const fs::path theirs = folder() / "theirs.bin";
        fs::copy_file(test::fixturePath("sox-sine-16bit-mono.wav"), theirs);
        const std::string theirBytes = readFile(theirs);
        platform::ReplaceOptions options;
        options.expected = platform::ExpectedVersion::of(destination);
        options.hooks.beforeReplace = [&](const fs::path&) { fs::rename(theirs, destination); };

        EXPECT_THROW(ContentsWriter::write(edited, destination, options), platform::FileChangedError);

        EXPECT_EQ(readFile(destination), theirBytes);
        EXPECT_TRUE(hidden(folder()).empty());
    }
}

// The stamp a write answers is the written file's as it is once in place,
// not whatever is at the path when the writer's caller asks: another
// program's file put there right after the rename has another.
TEST_P(WritersAlike, TheStampAnsweredIsTheWrittenFiles)
{
    const fs::path theirs = folder() / "theirs.bin";
    fs::copy_file(test::fixturePath("sox-sine-16bit-mono.wav"), theirs);
    platform::ReplaceOptions options;
    std::optional<platform::FileStamp> inPlace;
    // Swapped before the writer takes the stamp: only the open file still
    // tells which one was written.
    options.hooks.afterReplace = [&](const fs::path& at) {
        inPlace = platform::FileStamp::of(at);
        fs::rename(theirs, at);
    };

    const platform::FileStamp written = ContentsWriter::write(edited, take, options);

    ASSERT_TRUE(inPlace);
    EXPECT_EQ(test::lastingPartOf(written), test::lastingPartOf(*inPlace));
    EXPECT_NE(platform::FileStamp::of(take), written);
}

// Links the kernel would not follow are not followed: a loop is refused in
// the system's words and the links stay; another user's link in a sticky
// folder anybody may write in is refused by its name.
TEST_P(WritersAlike, ALinkTheKernelWouldNotFollowIsNotFollowed)
{
    fs::create_symlink(named("b").filename(), named("a"));
    fs::create_symlink(named("a").filename(), named("b"));
    try {
        ContentsWriter::write(edited, named("a"));
        ADD_FAILURE() << "written";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()), "cannot replace " + named("a").string() + ": " + std::strerror(ELOOP));
    }
    EXPECT_EQ(fs::read_symlink(named("a")), named("b").filename());
    EXPECT_EQ(fs::read_symlink(named("b")), named("a").filename());
    EXPECT_TRUE(hidden(folder()).empty());

    const fs::path shared = folder() / "shared";
    const fs::path link = shared / take.filename();
    if (!test::makeFolderOf(shared, test::firstOtherUser))
        GTEST_SKIP() << test::needsChownToMakeOtherUsersLinks << ": " << std::strerror(errno);
    fs::create_symlink(take, link);
    ASSERT_TRUE(test::giveLink(link, test::secondOtherUser));
    try {
        ContentsWriter::write(edited, link);
        ADD_FAILURE() << "written";
    } catch (const platform::ProtectedLinkError& error) {
        EXPECT_EQ(error.link(), link);
    }
    EXPECT_EQ(readFile(take), original);
    EXPECT_EQ(namesIn(shared), std::vector<std::string>{link.filename().string()});
    EXPECT_TRUE(hidden(folder()).empty());
}

INSTANTIATE_TEST_SUITE_P(Writers, WritersAlike, testing::ValuesIn(kWriters),
    [](const testing::TestParamInfo<Writer>& info) { return std::string(info.param.name); });

// Any name the file system allows saves in place, and saved again replaces
// itself: the temporary beside it does not grow with the name.
TEST(WritersAlikeNames, AnyNameTheFileSystemAllowsSavesInPlace)
{
    const Writer formats[] = {
        {"WAV", "sox-noise-24bit-stereo.wav", "wav"},
        {"AIFF", "sox-16bit-stereo.aiff", "aiff"},
        {"FLAC", "flac-24bit-stereo.flac", "flac"},
    };
    std::string cjk;
    for (int i = 0; i < 80; ++i)
        cjk += "\u97f3";
    for (const Writer& format : formats) {
        const std::string extension = std::string(".") + format.extension;
        for (const std::string& stem : {std::string(245 - extension.size(), 'n'), cjk}) {
            SCOPED_TRACE(std::string(format.name) + ", " + std::to_string(stem.size() + extension.size()) + " bytes");
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const fs::path file = fs::path(dir.path().toStdString()) / (stem + extension);
            const int made = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (made < 0)
                GTEST_SKIP() << "this file system refuses the name: " << std::strerror(errno);
            ::close(made);
            fs::remove(file);
            fs::copy_file(test::fixturePath(format.fixture), file);
            AudioFileContents read = ContentsReader::read(file);
            AudioFileContents reversed = read;
            std::reverse(reversed.buffer.mutableSamples().begin(), reversed.buffer.mutableSamples().end());

            for (const AudioFileContents* contents : {&reversed, &read}) {
                try {
                    ContentsWriter::write(*contents, file);
                } catch (const std::exception& error) {
                    ADD_FAILURE() << error.what();
                }
                EXPECT_EQ(ContentsReader::read(file).buffer, contents->buffer);
            }
            EXPECT_EQ(namesIn(file.parent_path()), std::vector<std::string>{file.filename().string()});
        }
    }
}

} // namespace
} // namespace zorv
