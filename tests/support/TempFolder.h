#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <string>
#include <system_error>

namespace zorv::test {

// A folder of the test's own under $TMPDIR, removed with all it holds when
// it goes. The removal goes by the names' bytes: Qt's own leaves behind a
// name that is not UTF-8, and the folder with it.
class TempFolder {
public:
    TempFolder()
    {
        EXPECT_TRUE(dir_.isValid());
        dir_.setAutoRemove(false);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (dir_.isValid())
            std::filesystem::remove_all(path(), ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::filesystem::path path() const { return std::filesystem::path(dir_.path().toStdString()); }
    std::filesystem::path operator/(const std::string& name) const { return path() / name; }

private:
    QTemporaryDir dir_;
};

} // namespace zorv::test
