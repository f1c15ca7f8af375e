// A path entering the application names the file the system names for it:
// made absolute, with "." and ".." taken as the system takes them (after the
// folder links before them), never by tidying the text.
#include "platform/files/DocumentPath.h"
#include "support/InFolder.h"
#include "support/NamesOfOneFile.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdint>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::realPath;

// A folder of the test's own, removed with it; a file of n frames is n bytes.
class ByteFolder {
public:
    ByteFolder() { EXPECT_TRUE(dir_.isValid()); }
    fs::path path(const std::string& name) const { return fs::path(dir_.path().toStdString()) / name; }
    fs::path writeFrames(const std::string& name, int64_t frames) const
    {
        test::writeFile(path(name), std::string(static_cast<std::size_t>(frames), 'x'));
        return path(name);
    }

private:
    QTemporaryDir dir_;
};

using NamesOfOneFile = test::NamesOfOneFileIn<ByteFolder>;

// Whether a path made in a current folder that was deleted names the file the
// system opens for the path as given there.
bool opensTheSameFile(const fs::path& given, const fs::path& made)
{
    const int fd = ::open(given.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat opened {};
    struct stat named {};
    const bool same = fd >= 0 && ::fstat(fd, &opened) == 0 && ::stat(made.c_str(), &named) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    if (fd >= 0)
        ::close(fd);
    return same;
}

TEST(DocumentPath, EveryNameLeadsToTheFileTheSystemOpensForIt)
{
    NamesOfOneFile names;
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
    NamesOfOneFile names;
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

TEST(DocumentPath, FromADeletedCurrentFolderAPathThatLeavesItIsMadeAbsolute)
{
    // The current folder real/gone/deeper, gone and its parent gone with it;
    // and one in a folder whose own name ends as the kernel marks a deleted
    // folder's name.
    NamesOfOneFile names;
    const fs::path marked = names.top() / "kept (deleted)";
    fs::create_directories(marked / "gone");
    const fs::path inMarked = names.folder.writeFrames("kept (deleted)/z.wav", 10);
    const fs::path deeper = names.top() / "real" / "gone" / "deeper";
    struct Case {
        fs::path current; // removed, and its parent when that is "gone"
        const char* given;
        std::optional<fs::path> file; // nothing: the system opens nothing for it
    };
    const Case cases[] = {
        {deeper, "../../x.wav", names.file},
        {deeper, "./.././../x.wav", names.file},
        // After the folder it leads to, ".." is the system's again: "sub/.."
        // is real, not the top folder (whose x.wav is another file).
        {deeper, "../../../sub/../x.wav", names.file},
        {deeper, "../x.wav", std::nullopt},
        {marked / "gone", "../z.wav", inMarked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        fs::create_directories(c.current);
        const test::InFolder inFolder(c.current);
        fs::remove(c.current);
        if (c.current.parent_path().filename() == "gone")
            fs::remove(c.current.parent_path());
        const fs::path made = DocumentPath::absolute(c.given);
        if (!c.file) {
            EXPECT_FALSE(opensTheSameFile(c.given, c.given));
            EXPECT_EQ(made, c.given);
            continue;
        }
        EXPECT_EQ(made, realPath(*c.file));
        EXPECT_TRUE(opensTheSameFile(c.given, made)) << made;
    }
    // Nothing else can be named there: a name given in it comes back as given.
    fs::create_directories(names.top() / "gone");
    const test::InFolder inFolder(names.top() / "gone");
    fs::remove(names.top() / "gone");
    for (const char* given : {"x.wav", "./x.wav", "."})
        EXPECT_EQ(DocumentPath::absolute(given), fs::path(given));
}

TEST(DocumentPath, LinksWithNoDotDotAfterThemAreKeptAsNamed)
{
    // The window and the recent list show the name the person gave.
    NamesOfOneFile names;
    EXPECT_EQ(DocumentPath::absolute(names.symbolicLink()), names.symbolicLink());
    EXPECT_EQ(DocumentPath::absolute(names.top() / "sub" / "y.wav"), names.top() / "sub" / "y.wav");
    EXPECT_EQ(DocumentPath::absolute(""), fs::path());
}

} // namespace
} // namespace zorv
