// A path entering the application names the file the system names for it:
// made absolute, with "." and ".." taken as the system takes them (after the
// folder links before them), never by tidying the text.
#include "app/document/DocumentPath.h"
#include "app/document/NamesOfOneFile.h"
#include "support/InFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::realPath;

TEST(DocumentPath, EveryNameLeadsToTheFileTheSystemOpensForIt)
{
    test::NamesOfOneFile names;
    const test::InFolder inFolder(names.top());
    // Given relative (against the current folder) and absolute; realpath is
    // the system's answer for each.
    for (const char* given : {"sub/../x.wav", "sub/./../x.wav", "sub//../x.wav", "./sub/../x.wav",
                              "sub/../deep/../x.wav", "real/deep/../../sub/../x.wav", "x.wav", "./x.wav",
                              "lx.wav", "real/../lx.wav", "sub/../../" }) {
        for (const fs::path& path : {fs::path(given), names.top() / given}) {
            SCOPED_TRACE(path);
            const fs::path made = DocumentPath::absolute(path);
            EXPECT_TRUE(made.is_absolute()) << made;
            const auto expected = realPath(path);
            ASSERT_TRUE(expected.has_value());
            EXPECT_EQ(realPath(made), expected) << made;
        }
    }
}

TEST(DocumentPath, ANameTheSystemOpensNothingForStaysOne)
{
    test::NamesOfOneFile names;
    const test::InFolder inFolder(names.top());
    // A missing folder, a file taken for a folder, a loop of links: the
    // system refuses each, and so does the path made of it, even though the
    // text alone would lead to x.wav.
    fs::create_symlink("loop", names.folder.path("loop"));
    for (const char* given : {"missing/../x.wav", "x.wav/../x.wav", "x.wav/.", "loop/../x.wav"}) {
        SCOPED_TRACE(given);
        ASSERT_FALSE(realPath(given).has_value());
        const fs::path made = DocumentPath::absolute(given);
        EXPECT_TRUE(made.is_absolute()) << made;
        EXPECT_FALSE(realPath(made).has_value()) << made;
        EXPECT_NE(::access(made.c_str(), F_OK), 0) << made;
    }
}

TEST(DocumentPath, LinksWithNoDotDotAfterThemAreKeptAsNamed)
{
    // The window and the recent list show the name the person gave.
    test::NamesOfOneFile names;
    EXPECT_EQ(DocumentPath::absolute(names.symbolicLink()), names.symbolicLink());
    EXPECT_EQ(DocumentPath::absolute(names.top() / "sub" / "y.wav"), names.top() / "sub" / "y.wav");
    EXPECT_EQ(DocumentPath::absolute(""), fs::path());
}

} // namespace
} // namespace zorv
