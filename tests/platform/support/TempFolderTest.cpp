// A test's scratch folder goes with everything in it, a name that is not
// UTF-8 included.
#include "support/TempFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace zorv {
namespace {

namespace fs = std::filesystem;

TEST(TempFolder, GoesWithANameThatIsNotUtf8)
{
    std::optional<test::TempFolder> folder(std::in_place);
    const fs::path path = folder->path();
    fs::create_directory(*folder / "ol\xe9");
    test::writeFile(*folder / "ol\xe9" / "caf\xe9.wav", "RIFF");
    folder.reset();
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
}

} // namespace
} // namespace zorv
