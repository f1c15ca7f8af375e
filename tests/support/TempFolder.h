#pragma once

#include "support/ChildCalls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace zorv::test {

// A folder of the test's own under $TMPDIR, private to this user, removed
// with all it holds when it goes. The removal goes by the names' bytes (Qt's
// own leaves behind a name that is not UTF-8, and the folder with it).
// Named in the order the test makes them, so that a child running part of
// the test (ChildCalls.h) works in the folder the test made.
class TempFolder {
public:
    TempFolder()
        : path_(std::filesystem::temp_directory_path() / ChildCalls::nextFolderName())
        , adopted_(ChildCalls::replaying())
    {
        std::error_code error;
        // One a killed child made under this name holds nothing of this test's.
        if (!adopted_)
            std::filesystem::remove_all(path_, error);
        std::filesystem::create_directory(path_, error);
        if (!error)
            std::filesystem::permissions(path_, std::filesystem::perms::owner_all, error);
        valid_ = !error;
        EXPECT_TRUE(valid_) << path_ << ": " << error.message();
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (valid_ && !adopted_)
            std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
    bool adopted_;
    bool valid_ = false;
};

} // namespace zorv::test
