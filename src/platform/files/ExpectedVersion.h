#pragma once

#include "platform/files/FileStamp.h"

#include <filesystem>
#include <optional>

namespace zorv::platform {

// The version of a file a writer may replace, checked just before its
// rename: whatever is there (no check), no file at all (a new name: a file
// that appears meanwhile is another program's), or one version the caller
// knows (the file a document read or wrote, or the one the person chose to
// save over).
class ExpectedVersion {
public:
    // Whatever is there is replaced: the application's own files.
    ExpectedVersion() = default;
    // No file may be there.
    static ExpectedVersion absent();
    // This version of the file. Its file gone passes too: replacing nothing
    // loses nothing of anybody's.
    static ExpectedVersion version(const FileStamp& stamp);
    // What is at file now: its version, or no file.
    static ExpectedVersion of(const std::filesystem::path& file);
    // As `of`, asked within the file system's patience (FileSystemDeadline.h),
    // for a window: where it did not answer in time, no file, so that
    // whatever is found there when the file is replaced is asked about as
    // another program's version.
    static ExpectedVersion ofWithin(const std::filesystem::path& file);

    // Whether the file as it is now (its stamp; nothing when there is no
    // file) is the one expected.
    bool matches(const std::optional<FileStamp>& now) const;
    // Whether anything at all may be replaced (no check).
    bool allowsAny() const { return kind_ == Kind::any; }

    bool operator==(const ExpectedVersion&) const = default;

private:
    enum class Kind { any, absent, version };
    Kind kind_ = Kind::any;
    FileStamp stamp_;
};

} // namespace zorv::platform
