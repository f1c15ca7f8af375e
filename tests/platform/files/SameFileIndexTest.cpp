// Paths found among a few files (the open documents') by the rule of
// DocumentPath::sameFile, each file asked once: by device and inode where
// both answered, by name where one did not, and the first of several files
// that are one.
#include "platform/files/SameFileIndex.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

namespace zorv::platform {
namespace {

namespace fs = std::filesystem;

TimelyStamp asked(const fs::path& file)
{
    return {true, FileStamp::of(file)};
}

TEST(SameFileIndex, FindsAFileByItsIdentityAndByNameOnlyWhereADiskDidNotAnswer)
{
    test::TempFolder folder;
    const fs::path a = folder.path() / "a.wav";
    const fs::path b = folder.path() / "b.wav";
    std::ofstream(a) << "a";
    std::ofstream(b) << "b";
    fs::create_hard_link(a, folder.path() / "ha.wav");
    fs::create_hard_link(b, folder.path() / "hb.wav");
    fs::create_symlink("b.wav", folder.path() / "lb.wav");
    const fs::path stuck = "/stick/take.wav";
    const fs::path missing = folder.path() / "new.wav";
    // Two documents on b, one of them through its hard link; one whose disk
    // did not answer; one whose file is gone.
    const SameFileIndex open({{a, asked(a)}, {folder.path() / "hb.wav", asked(folder.path() / "hb.wav")},
        {b, asked(b)}, {stuck, TimelyStamp{}}, {missing, asked(missing)}});

    struct Case {
        const char* what;
        fs::path file;
        TimelyStamp stamp;
        std::optional<std::size_t> found;
    };
    const Case cases[] = {
        {"a by its own name", a, asked(a), 0},
        {"a by a hard link", folder.path() / "ha.wav", asked(folder.path() / "ha.wav"), 0},
        {"b by a symbolic link: the first of its documents", folder.path() / "lb.wav",
            asked(folder.path() / "lb.wav"), 1},
        {"another file", folder.path() / "c.wav", asked(folder.path() / "c.wav"), std::nullopt},
        {"the file that did not answer, by its name", stuck, asked(stuck), 3},
        {"a file that did not answer, by the name of b", b, TimelyStamp{}, 2},
        {"a file that did not answer, by another name of b", folder.path() / "hb2.wav", TimelyStamp{}, std::nullopt},
        {"the gone file, by its name", missing, asked(missing), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(open.find(c.file, c.stamp), c.found);
    }
}

} // namespace
} // namespace zorv::platform
