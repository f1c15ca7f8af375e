#include "SaveTestFiles.h"

#include "app/saving/FolderAccess.h"
#include "app/saving/FolderBookmarks.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/system/Beep.h"

#include <QFileDialog>
#include <QWidget>

#include <cerrno>

namespace zorv {
namespace {

using namespace test;
namespace fs = std::filesystem;

// A match needs whole path components: "/a/b" is a text prefix of "/a/bc" but doesn't cover it. A
// trailing slash or a "." component makes no difference.
TEST(FolderBookmarks, AGrantCoversTheFolderAndWhatIsInsideIt)
{
    struct Case {
        const char* folder;
        const char* path;
        bool covers;
    };
    const Case cases[] = {
        {"/a/b", "/a/b", true},
        {"/a/b", "/a/b/c", true},
        {"/a/b/", "/a/b/c/d", true},
        {"/a/b", "/a/bc", false},
        {"/a/b", "/a", false},
        {"/", "/anything", true},
        {"/a/./b", "/a/b/c", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FolderBookmarks::covers(c.folder, c.path), c.covers) << c.folder << " " << c.path;
}

TEST(FolderBookmarks, TheNewestComesFirstOnceAndAtMostAHundredAreKept)
{
    TempFolder temp;
    platform::UserDefaults defaults(temp / "defaults.json");
    FolderBookmarks bookmarks(defaults);
    fs::create_directory(temp / "a");
    fs::create_directory(temp / "b");
    bookmarks.remember(temp / "a");
    bookmarks.remember(temp / "b");
    // The same folder spelled with a trailing "." must move the existing entry to the front,
    // turning b, a into a, b, rather than add a third.
    bookmarks.remember(temp / "a" / ".");
    EXPECT_EQ(bookmarks.folders(), (std::vector<fs::path>{temp / "a", temp / "b"}));
    // Stored as data values, as the key has always held them.
    EXPECT_EQ(defaults.array(FolderBookmarks::defaultsKey)->front().kind(), platform::DefaultsValue::Kind::Bytes);

    // An entry whose folder is gone stays in the list.
    fs::remove(temp / "b");
    bookmarks.remember(temp / "a");
    EXPECT_EQ(bookmarks.folders(), (std::vector<fs::path>{temp / "a", temp / "b"}));

    // With a and b already stored, folders 0 to 100 make 103 candidates. The oldest three (b, a
    // and 0) fall off, leaving 100 at the front and 1 at the back.
    for (int i = 0; i < 101; ++i) {
        fs::create_directory(temp / std::to_string(i));
        bookmarks.remember(temp / std::to_string(i));
    }
    const auto folders = bookmarks.folders();
    ASSERT_EQ(folders.size(), FolderBookmarks::maxCount);
    EXPECT_EQ(folders.front(), temp / "100");
    EXPECT_EQ(folders.back(), temp / "1");
}

TEST(FolderBookmarks, AFolderAnotherEditorRememberedMeanwhileStays)
{
    TempFolder temp;
    for (const char* name : {"mine", "theirs", "first"})
        fs::create_directory(temp / name);
    platform::UserDefaults defaults(temp / "defaults.json");
    FolderBookmarks mine(defaults);
    mine.remember(temp / "first");

    // A second defaults object over the same file plays the other editor. It has to flush before
    // `mine` remembers again, so that its entry is on disk to be merged between "mine" and
    // "first".
    platform::UserDefaults theirs(temp / "defaults.json");
    FolderBookmarks(theirs).remember(temp / "theirs");
    ASSERT_TRUE(theirs.flush());
    mine.remember(temp / "mine");
    ASSERT_TRUE(defaults.flush());

    const std::vector<fs::path> expected{temp / "mine", temp / "theirs", temp / "first"};
    EXPECT_EQ(mine.folders(), expected);
    // A fresh object reads the file itself, so this proves what was flushed and not just what
    // `defaults` holds in memory.
    platform::UserDefaults onDisk(temp / "defaults.json");
    EXPECT_EQ(FolderBookmarks(onDisk).folders(), expected);
}

TEST(FolderBookmarks, StartingCoversEveryStoredAncestorThatIsThere)
{
    TempFolder temp;
    platform::UserDefaults defaults(temp / "defaults.json");
    FolderBookmarks bookmarks(defaults);
    // "music" must come before "music/drums", since `create_directory` makes one level only.
    for (const char* name : {"music", "music/drums", "musicbox", "gone"})
        fs::create_directory(temp / name);
    for (const char* name : {"music", "music/drums", "musicbox", "gone"})
        bookmarks.remember(temp / name);
    fs::remove(temp / "gone");

    // Kit.slices is never created: a target that doesn't exist yet still starts its stored
    // ancestors.
    bookmarks.startCovering(temp / "music" / "drums" / "Kit.slices");
    const auto& started = FolderBookmarks::started();
    EXPECT_TRUE(started.contains(FolderBookmarks::standardized(temp / "music")));
    EXPECT_TRUE(started.contains(FolderBookmarks::standardized(temp / "music/drums")));
    EXPECT_FALSE(started.contains(FolderBookmarks::standardized(temp / "musicbox")));
    EXPECT_FALSE(started.contains(FolderBookmarks::standardized(temp / "gone")));
}

TEST(FolderAccess, APickedFolderThatDoesNotCoverTheTargetBeepsButIsRemembered)
{
    TempFolder temp;
    platform::UserDefaults defaults(temp / "defaults.json");
    // The target is missing (as a sandbox shows a folder not granted).
    fs::create_directory(temp / "elsewhere");
    // Fails for every path, so picking a folder can't make the target writable.
    const auto neverWritable = [](const fs::path&) { return ENOENT; };
    int ran = 0;
    // Counted from a baseline, as other tests in the process may have beeped.
    const auto beeps = platform::beepCount();

    const FolderAccess access{temp / "target", nullptr, "Why", &defaults, [&](QDialog& dialog) {
                                  static_cast<QFileDialog&>(dialog).setDirectory(
                                      QString::fromStdString((temp / "elsewhere").string()));
                                  return int(QDialog::Accepted);
                              },
        neverWritable};
    EXPECT_FALSE(access.withAccess([&] { ++ran; }));
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_EQ(FolderBookmarks(defaults).folders(), std::vector<fs::path>{temp / "elsewhere"});

    // Cancelling the panel does nothing at all.
    const FolderAccess cancelled{temp / "target", nullptr, "Why", &defaults,
        [](QDialog&) { return int(QDialog::Rejected); }, neverWritable};
    EXPECT_FALSE(cancelled.withAccess([&] { ++ran; }));
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_EQ(FolderBookmarks(defaults).folders().size(), 1u);
}

} // namespace
} // namespace zorv
