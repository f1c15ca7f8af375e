// The checks and the final step every writer of a user's file shares:
// temporaries private until the file is complete, the permission bits a file
// ends with, a write-protected file refused, and a destination another
// program changed meanwhile left as it is.
#include "platform/AtomicFile.h"
#include "platform/FileReplacement.h"
#include "platform/LockedTemporary.h"
#include "support/FileModes.h"
#include "support/QuietRewrite.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <unistd.h>

namespace zorv::platform {
namespace {

namespace fs = std::filesystem;
using test::modeOf;
using test::QuietRewrite;
using test::rewriteKeepingDate;
using test::namesIn;
using test::readFile;
using test::ScopedUmask;
using test::writeFile;

class FileReplacement : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    fs::path folder() const { return dir.path().toStdString(); }

    QTemporaryDir dir;
};

// Whatever the umask grants, a temporary is the user's alone: a file 0600,
// a folder 0700 (one the owner can write in, even under a umask that takes
// that away).
TEST_F(FileReplacement, TemporariesArePrivateWhateverTheUmask)
{
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(0277)}) {
        SCOPED_TRACE(mask);
        const ScopedUmask umask(mask);
        std::error_code error;
        const auto file = LockedTemporary::fileFor(folder() / "take.wav", error);
        ASSERT_TRUE(file) << error.message();
        EXPECT_EQ(modeOf(file->path()) & 0077, 0u);
        for (const auto kind : {LockedTemporary::Kind::saveFolder, LockedTemporary::Kind::sliceFolder}) {
            const auto made = LockedTemporary::folderIn(folder(), kind, error);
            ASSERT_TRUE(made) << error.message();
            EXPECT_EQ(modeOf(made->path()), 0700u) << made->path();
            fs::remove(made->path());
        }
        fs::remove(file->path());
    }
}

// Mid-write the temporary file is readable by nobody else, even with a
// umask that lets every new file be read; then the file takes the mode of
// the one it replaces, or a new file's mode under the umask.
TEST_F(FileReplacement, TheTemporaryStaysPrivateUntilTheFileTakesItsMode)
{
    struct Case {
        const char* name;
        std::optional<mode_t> existing;
        mode_t mask;
        mode_t expected;
    };
    const Case cases[] = {
        {"new, umask 0", std::nullopt, 0, 0666},
        {"new, umask 027", std::nullopt, 027, 0640},
        {"existing 0644, umask 0", 0644, 0, 0644},
        {"existing 0600, umask 0", 0600, 0, 0600},
        {"existing 0660, umask 077", 0660, 077, 0660},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder() / "take.wav";
        fs::remove(file);
        if (c.existing) {
            writeFile(file, "old");
            fs::permissions(file, fs::perms(*c.existing));
        }
        const ScopedUmask umask(c.mask);
        ReplaceOptions options;
        std::optional<mode_t> midWrite;
        options.hooks.beforeReplace = [&](const fs::path& temporary) { midWrite = modeOf(temporary); };

        writeFileGuarded(file, "new", options);

        ASSERT_TRUE(midWrite);
        EXPECT_EQ(*midWrite & 0077, 0u) << std::oct << *midWrite;
        EXPECT_EQ(modeOf(file), c.expected) << std::oct << modeOf(file);
        EXPECT_EQ(readFile(file), "new");
    }
}

// Made so by its owner, or on a file system that refuses writing: the words
// are the system's (root writes a 0444 file anyway, but its owner marked it
// as not to be written).
TEST_F(FileReplacement, AFileThePersonMayNotWriteIsWriteProtected)
{
    const fs::path file = folder() / "take.wav";
    writeFile(file, "mine");
    EXPECT_EQ(writeProtection(file), std::nullopt);
    EXPECT_EQ(writeProtection(folder() / "missing.wav"), std::nullopt);
    fs::permissions(file, fs::perms(0444));
    EXPECT_EQ(writeProtection(file), std::string(std::strerror(EACCES)));
    // A link to it is as protected as the file.
    fs::create_symlink(file, folder() / "link.wav");
    EXPECT_EQ(writeProtection(folder() / "link.wav"), std::string(std::strerror(EACCES)));
    // Writable by its group alone: root may write it, its owner may not.
    fs::permissions(file, fs::perms(0464));
    EXPECT_EQ(writeProtection(file),
        ::geteuid() == 0 ? std::nullopt : std::optional<std::string>(std::strerror(EACCES)));
}

TEST_F(FileReplacement, AWriteProtectedFileIsRefusedBeforeAnythingIsWritten)
{
    const fs::path file = folder() / "take.wav";
    writeFile(file, "theirs");
    fs::permissions(file, fs::perms(0444));
    try {
        writeFileGuarded(file, "mine");
        ADD_FAILURE() << "replaced";
    } catch (const WriteProtectedError& error) {
        EXPECT_EQ(error.file(), file);
        EXPECT_EQ(std::string(error.what()), "cannot replace " + file.string() + ": " + std::strerror(EACCES));
    }
    EXPECT_EQ(readFile(file), "theirs");
    EXPECT_EQ(modeOf(file), 0444u);
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"take.wav"});

    // The application's own settings file is written as before.
    std::string error;
    EXPECT_TRUE(writeFileAtomically(file, "settings", error)) << error;
    EXPECT_EQ(readFile(file), "settings");
    EXPECT_EQ(modeOf(file), 0444u);
}

// Another program puts its version at the path while the file is written:
// the check just before the rename finds it, and its version stays. Where
// there was no file, any file that appears is theirs.
TEST_F(FileReplacement, AnotherProgramsVersionArrivingMeanwhileIsNotReplaced)
{
    const fs::path file = folder() / "take.wav";
    struct Case {
        const char* name;
        bool existed; // when the writer was asked to write
        void (*change)(const fs::path&);
    };
    const auto renamedThere = [](const fs::path& at) {
        writeFile(at.parent_path() / "theirs.tmp", "them");
        fs::rename(at.parent_path() / "theirs.tmp", at);
    };
    const Case cases[] = {
        {"rewritten in place", true, [](const fs::path& at) { writeFile(at, "theirs, longer"); }},
        {"replaced by rename", true, renamedThere},
        {"made at a new name", false, [](const fs::path& at) { writeFile(at, "theirs, new"); }},
        {"renamed to a new name", false, renamedThere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        if (c.existed)
            writeFile(file, "read");
        ReplaceOptions options;
        options.expected = ExpectedVersion::of(file);
        options.hooks.beforeReplace = [&](const fs::path&) { c.change(file); };
        const std::string theirs = [&] {
            EXPECT_THROW(writeFileGuarded(file, "mine", options), FileChangedError);
            return readFile(file);
        }();
        EXPECT_NE(theirs, "mine");
        EXPECT_NE(theirs, "read");
        EXPECT_FALSE(theirs.empty());
        EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"take.wav"}) << "the temporary was left";
    }

    // Unchanged, or gone: written.
    writeFile(file, "read");
    ReplaceOptions options;
    options.expected = ExpectedVersion::of(file);
    writeFileGuarded(file, "mine", options);
    EXPECT_EQ(readFile(file), "mine");
    fs::remove(file);
    writeFileGuarded(file, "again", options);
    EXPECT_EQ(readFile(file), "again");
    // Still nothing where nothing was: written.
    const fs::path other = folder() / "other.wav";
    options.expected = ExpectedVersion::of(other);
    writeFileGuarded(other, "new", options);
    EXPECT_EQ(readFile(other), "new");
    // Without a version to expect (the application's own files), whatever
    // is there is replaced.
    ReplaceOptions unchecked;
    unchecked.hooks.beforeReplace = [&](const fs::path&) { writeFile(file, "theirs"); };
    writeFileGuarded(file, "settings", unchecked);
    EXPECT_EQ(readFile(file), "settings");
}

// A rewrite in place that keeps the size and puts the modification time
// back is another version too: the change time, which no program can set
// back, tells.
TEST_F(FileReplacement, ARewriteKeepingSizeAndDateIsNotReplaced)
{
    const fs::path file = folder() / "take.wav";
    writeFile(file, "read");
    ReplaceOptions options;
    options.expected = ExpectedVersion::of(file);
    QuietRewrite rewrite;
    options.hooks.beforeReplace = [&](const fs::path&) { rewrite = rewriteKeepingDate(file, 0, "RE"); };
    bool refused = false;
    try {
        writeFileGuarded(file, "mine", options);
    } catch (const FileChangedError&) {
        refused = true;
    }
    ASSERT_TRUE(rewrite.sizeAndDateKept());
    ASSERT_TRUE(rewrite.changeTimeMoved());
    EXPECT_TRUE(refused);
    EXPECT_EQ(readFile(file), "REad");
}

// The stamp answered is the written file's own, not whatever is at the path
// when the writer's caller asks.
TEST_F(FileReplacement, TheStampAnsweredIsTheWrittenFiles)
{
    const fs::path file = folder() / "take.wav";
    ReplaceOptions options;
    std::optional<FileStamp> atRename;
    options.hooks.afterReplace = [&](const fs::path& at) {
        atRename = FileStamp::of(at);
        writeFile(folder() / "theirs.tmp", "theirs");
        fs::rename(folder() / "theirs.tmp", at);
    };
    const FileStamp written = writeFileGuarded(file, "mine", options);
    ASSERT_TRUE(atRename);
    EXPECT_EQ(written, *atRename);
    EXPECT_NE(FileStamp::of(file), written);
}

} // namespace
} // namespace zorv::platform
