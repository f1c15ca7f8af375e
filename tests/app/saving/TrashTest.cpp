#include "SaveTestFiles.h"

#include "app/saving/Trash.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace zorv {
namespace {

using namespace test;
namespace fs = std::filesystem;

// A file "Kick-01.wav" in a folder of its own, and a home folder of its own
// whose Trash takes it.
struct TrashedFile {
    TempFolder home;
    TempFolder folder;
    ScopedEnvironment homeVariable{"HOME", home.path().string()};
    ScopedEnvironment dataVariable{"XDG_DATA_HOME", (home.path() / ".local" / "share").string()};
    fs::path file = folder / "Kick-01.wav";

    fs::path trash() const { return home.path() / ".local/share/Trash"; }
};

// Runs `hook` with the Trash each move chooses, while this lives.
class AfterChoosing {
public:
    explicit AfterChoosing(std::function<void(const TrashFolder&)> hook) { Trash::afterChoosing = std::move(hook); }
    ~AfterChoosing() { Trash::afterChoosing = nullptr; }
    AfterChoosing(const AfterChoosing&) = delete;
    AfterChoosing& operator=(const AfterChoosing&) = delete;
};

// The Trash a move makes in the data home is the person's alone, however
// open the folders they make are.
TEST(Trash, TheHomeTrashMadeForAMoveIsPrivate)
{
    TrashedFile t;
    writeFile(t.file, "old 1");
    const mode_t before = ::umask(022);
    Trash::move(t.file);
    ::umask(before);

    struct stat trash {};
    ASSERT_EQ(::stat(t.trash().c_str(), &trash), 0);
    EXPECT_EQ(trash.st_mode & 07777, 0700u);
}

// A second file of a name the Trash holds takes the next number, and the
// Trash keeps a record of each, telling where it was.
TEST(Trash, AFileOfANameTheTrashHoldsTakesANumberAndEachKeepsItsRecord)
{
    TrashedFile t;
    writeFile(t.file, "old 1");
    EXPECT_EQ(Trash::move(t.file).name, "Kick-01.wav");
    writeFile(t.file, "old 2");
    EXPECT_EQ(Trash::move(t.file).name, "Kick-01-2.wav");

    EXPECT_EQ(folderEntries(t.trash() / "files"), (std::vector<fs::path>{"Kick-01-2.wav", "Kick-01.wav"}));
    EXPECT_EQ(readFile(t.trash() / "files" / "Kick-01.wav"), "old 1");
    EXPECT_EQ(readFile(t.trash() / "files" / "Kick-01-2.wav"), "old 2");
    EXPECT_EQ(folderEntries(t.trash() / "info"),
        (std::vector<fs::path>{"Kick-01-2.wav.trashinfo", "Kick-01.wav.trashinfo"}));
    for (const char* record : {"Kick-01.wav.trashinfo", "Kick-01-2.wav.trashinfo"}) {
        EXPECT_TRUE(readFile(t.trash() / "info" / record)
                        .starts_with("[Trash Info]\nPath=" + t.file.string() + "\nDeletionDate="))
            << record;
    }
}

// The Trash's folders are replaced once the move chose them (a program
// emptying the Trash makes them again): the file and its record both go
// into the folders chosen, which now are elsewhere, and nothing into the
// new ones.
TEST(Trash, TheFileAndItsRecordGoIntoTheFoldersChosenThoughTheirPathsLeadElsewhereMeanwhile)
{
    TrashedFile t;
    writeFile(t.file, "old 1");
    const fs::path chosen = t.home / "chosen Trash";
    const AfterChoosing swap([&](const TrashFolder& trash) {
        fs::rename(trash.path(), chosen);
        fs::create_directories(trash.path() / "files");
        fs::create_directories(trash.path() / "info");
    });
    Trash::move(t.file);

    EXPECT_EQ(folderEntries(chosen / "files"), std::vector<fs::path>{"Kick-01.wav"});
    EXPECT_EQ(folderEntries(chosen / "info"), std::vector<fs::path>{"Kick-01.wav.trashinfo"});
    EXPECT_EQ(folderEntries(t.trash() / "files"), std::vector<fs::path>{});
    EXPECT_EQ(folderEntries(t.trash() / "info"), std::vector<fs::path>{});
}

// The Trash's "files" folder is removed once the move chose it: the file
// stays where it was, no record is left, and the failure says the Trash
// changed.
TEST(Trash, ATrashWhoseFolderGoesOnceChosenLeavesTheFileAndSaysItChanged)
{
    TrashedFile t;
    writeFile(t.file, "old 1");
    const AfterChoosing remove([](const TrashFolder& trash) { fs::remove(trash.path() / "files"); });
    try {
        Trash::move(t.file);
        ADD_FAILURE() << "moved into a removed folder";
    } catch (const Trash::NotMovedError& error) {
        EXPECT_EQ(std::string(error.what()),
            "“Kick-01.wav” could not be moved to the Trash: the Trash “" + t.trash().string() + "” changed meanwhile.");
    }
    EXPECT_EQ(readFile(t.file), "old 1");
    EXPECT_EQ(folderEntries(t.trash() / "info"), std::vector<fs::path>{});
}

} // namespace
} // namespace zorv
