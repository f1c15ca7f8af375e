#include "audio/codec/MappedFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace zorv {
namespace {

namespace fs = std::filesystem;

void put(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(MappedFile, MapsWholeFilesAndReportsWhatCannotBeMapped)
{
    QTemporaryDir dir;
    const fs::path root(dir.path().toStdString());
    put(root / "empty", "");
    EXPECT_TRUE(MappedFile(root / "empty").bytes().empty());
    put(root / "data", "abc");
    const MappedFile data(root / "data");
    EXPECT_EQ(std::string(data.bytes().begin(), data.bytes().end()), "abc");
    EXPECT_THROW(MappedFile(root / "nothing"), std::system_error);
    EXPECT_THROW(MappedFile{root}, std::system_error); // a folder

    MappedFile moved = MappedFile(root / "data");
    EXPECT_EQ(moved.bytes().size(), 3u);
}

} // namespace
} // namespace zorv
