// The Open Recent list: newest first, each file once, at most ten, by
// absolute path, and emptied by its clearing item.
#include "app/document/DocumentTestSupport.h"
#include "app/shell/RecentDocuments.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zorv {
namespace {

using Paths = std::vector<std::filesystem::path>;

std::filesystem::path song(int n)
{
    return "/music/song" + std::to_string(n) + ".wav";
}

TEST(RecentDocuments, NewestFirstEachOnceAtMostTen)
{
    test::TestFolder folder;
    RecentDocuments recent(folder.defaults());
    EXPECT_TRUE(recent.files().empty());

    recent.note(song(1));
    recent.note(song(2));
    recent.note(song(3));
    EXPECT_EQ(recent.files(), (Paths{song(3), song(2), song(1)}));

    // Opening a listed file again moves it to the front, once; the same file
    // written another way is the same file.
    recent.note(song(1));
    recent.note("/music/./extra/../song2.wav");
    EXPECT_EQ(recent.files(), (Paths{song(2), song(1), song(3)}));

    for (int n = 4; n <= 12; ++n)
        recent.note(song(n));
    Paths newest;
    for (int n = 12; n >= 4; --n)
        newest.push_back(song(n));
    newest.push_back(song(2));
    EXPECT_EQ(recent.files(), newest) << "the ten newest; the two used longest ago (1 and 3) gone";
}

TEST(RecentDocuments, ClearingEmptiesTheList)
{
    test::TestFolder folder;
    RecentDocuments recent(folder.defaults());
    recent.note(song(1));
    recent.note(song(2));
    recent.clear();
    EXPECT_TRUE(recent.files().empty());
    EXPECT_TRUE(RecentDocuments(folder.defaults()).files().empty()) << "the clearing was not stored";
    recent.note(song(3));
    EXPECT_EQ(recent.files(), (Paths{song(3)}));
}

TEST(RecentDocuments, FilesAreKeptByAbsolutePathAndRelativeOnesStoredEarlierAreDropped)
{
    test::TestFolder folder;
    platform::DefaultsValue::Array stored;
    stored.emplace_back(std::string("take.wav")); // stored relative by an earlier version
    stored.emplace_back(std::string("/music/song1.wav"));
    stored.emplace_back(int64_t(7));
    stored.emplace_back(std::string("../drums/kick.wav"));
    stored.emplace_back(std::string("/music/song2.wav"));
    folder.defaults().set(RecentDocuments::defaultsKey, std::move(stored));
    RecentDocuments recent(folder.defaults());
    EXPECT_EQ(recent.files(), (Paths{song(1), song(2)}));

    // A file noted by a relative name is kept under its absolute path.
    recent.note("take.wav");
    ASSERT_FALSE(recent.files().empty());
    EXPECT_EQ(recent.files().front(), std::filesystem::current_path() / "take.wav");
    EXPECT_TRUE(recent.files().front().is_absolute());
}

} // namespace
} // namespace zorv
