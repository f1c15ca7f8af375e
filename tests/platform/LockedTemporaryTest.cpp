// Temporaries that a killed write leaves beside a user's file go at the next
// write into that folder; those of writes still running, and the user's own
// files, stay.
#include "platform/AtomicFile.h"
#include "platform/LockedTemporary.h"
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

TEST_F(LockedTemporaryFolder, AWriteRemovesWhatDeadWritesLeftAndNothingElse)
{
    // Left as a killed write leaves them: names of the writers' shapes that
    // nobody holds any more, the folders with what was written into them.
    const std::vector<std::string> dead = {
        ".take.wav.tmp-0123456789ab",
        ".Zorv Audio Editor.json.tmp-ffffffffffff",
        ".zorv-save-0123456789abcdef",
        ".zorv-slices-fedcba9876543210",
    };
    writeFile(folder() / dead[0], std::string(70000, 'x'));
    writeFile(folder() / dead[1], "{");
    fs::create_directory(folder() / dead[2]);
    writeFile(folder() / dead[2] / "audio.flac", "fLaC");
    fs::create_directories(folder() / dead[3] / ".zorv-save-00000000000000aa");
    writeFile(folder() / dead[3] / "1.wav", "RIFF");
    writeFile(folder() / dead[3] / ".zorv-save-00000000000000aa" / "audio.flac", "fLaC");

    // The user's own, some with names close to those shapes.
    fs::create_directories(folder() / "Samples");
    writeFile(folder() / "Samples" / "kick.wav", "kick");
    std::vector<std::string> kept = {"Samples", "take.wav"};
    std::vector<fs::path> keptFiles; // each holds its own name
    const auto keepFile = [&](const std::string& name) {
        writeFile(folder() / name, name);
        kept.push_back(name);
        keptFiles.push_back(folder() / name);
    };
    const auto keepFolder = [&](const std::string& name) {
        fs::create_directory(folder() / name);
        writeFile(folder() / name / "inside", name);
        kept.push_back(name);
        keptFiles.push_back(folder() / name / "inside");
    };
    writeFile(folder() / "take.wav", "take");
    keepFile(".notes.tmp-xyz");
    keepFile(".take.wav.tmp-0123456789AB");   // upper-case digits
    keepFile(".take.wav.tmp-0123456789abc");  // one digit too many
    keepFile(".take.wav.tmp-0123456789a");    // one too few
    keepFile(".tmp-0123456789ab");            // no file name
    keepFile("take.wav.tmp-0123456789ab");    // not hidden
    keepFile(".zorv-save-aaaaaaaaaaaaaaaa");  // a file where the writer makes a folder
    keepFolder(".zorv-save-notes");
    keepFolder("zorv-save-0123456789abcdef");
    keepFolder(".zorv-save-0123456789abcde");
    keepFolder(".zorv-slices-0123456789abcdef0");
    keepFolder(".mine.tmp-0123456789ab");     // a folder where the writer makes a file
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
        EXPECT_EQ(readFile(file), (file.filename() == "inside" ? file.parent_path().filename() : file.filename()).string());
}

// In a folder several users write in (as /tmp), another user's temporaries
// are not this user's to remove, dead or not.
TEST_F(LockedTemporaryFolder, AnotherUsersTemporariesStay)
{
    const fs::path ours = folder() / ".take.wav.tmp-0123456789ab";
    const fs::path theirFile = folder() / ".theirs.wav.tmp-0123456789ab";
    const fs::path theirFolder = folder() / ".zorv-save-0123456789abcdef";
    writeFile(ours, "ours");
    writeFile(theirFile, "theirs");
    fs::create_directory(theirFolder);
    writeFile(theirFolder / "audio.flac", "fLaC");
    const uid_t other = ::geteuid() + 1; // any user but this one
    for (const fs::path& path : {theirFile, theirFolder / "audio.flac", theirFolder}) {
        if (::lchown(path.c_str(), other, other) != 0)
            GTEST_SKIP() << "giving a file to another user needs root (CAP_CHOWN): " << std::strerror(errno)
                         << ". An ordinary user has no other way to make one: every file it creates carries its own "
                            "uid (in a user namespace too, which maps that uid alone), and another user's file "
                            "mounted over the name (in a mount namespace) cannot be removed at all (EBUSY), so it "
                            "would not show that the sweep leaves it by choice.";
    }

    save(folder() / "take.wav", "take");

    EXPECT_FALSE(fs::exists(ours)) << "the sweep did not run";
    EXPECT_EQ(readFile(theirFile), "theirs");
    EXPECT_EQ(readFile(theirFolder / "audio.flac"), "fLaC");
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
    const std::vector<std::string> held = namesStartingWith(folder(), ".take.wav.tmp-");
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(fs::file_size(folder() / held[0]), 4096u) << "not stopped part-way";

    // While the writer lives, its temporary is left alone.
    save(folder() / "other.txt", "1");
    EXPECT_EQ(namesStartingWith(folder(), ".take.wav.tmp-"), held);

    writer.kill();
    EXPECT_EQ(readFile(take), "original");
    EXPECT_EQ(namesStartingWith(folder(), ".take.wav.tmp-"), held);

    save(folder() / "other.txt", "2");
    EXPECT_EQ(namesIn(folder()), (std::vector<std::string> {"other.txt", "take.wav"}));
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
    // The shapes the writers above and the sweep rely on.
    const char* shapes[] = {R"(\.take\.wav\.tmp-[0-9a-f]{12})", R"(\.zorv-save-[0-9a-f]{16})", R"(\.zorv-slices-[0-9a-f]{16})"};
    for (size_t i = 0; i < held.size(); ++i) {
        EXPECT_EQ(held[i].path().parent_path(), folder());
        EXPECT_TRUE(std::regex_match(held[i].path().filename().string(), std::regex(shapes[i]))) << held[i].path();
    }

    std::thread other([&] { save(folder() / "other.txt", "other"); });
    other.join();
    for (const LockedTemporary& temporary : held)
        EXPECT_TRUE(fs::exists(temporary.path())) << temporary.path();

    // Released without being removed, as a writer that died leaves them.
    held.clear();
    save(folder() / "other.txt", "again");
    EXPECT_EQ(namesIn(folder()), std::vector<std::string> {"other.txt"});
}

} // namespace
} // namespace zorv::platform
