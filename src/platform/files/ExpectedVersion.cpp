/*
 * Builds expectations from file stamps and later holds them against the stamp found: the factories
 * set the kind, and matches looks at stamp_ only for Kind::version.
 */
#include "platform/files/ExpectedVersion.h"

#include "platform/files/FileSystemDeadline.h"

namespace zorv::platform {

ExpectedVersion ExpectedVersion::absent()
{
    ExpectedVersion expected;
    expected.kind_ = Kind::absent;
    return expected;
}

ExpectedVersion ExpectedVersion::version(const FileStamp& stamp)
{
    ExpectedVersion expected;
    expected.kind_ = Kind::version;
    expected.stamp_ = stamp;
    return expected;
}

ExpectedVersion ExpectedVersion::of(const std::filesystem::path& file)
{
    const std::optional<FileStamp> now = FileStamp::of(file);
    return now ? version(*now) : absent();
}

ExpectedVersion ExpectedVersion::ofWithin(const std::filesystem::path& file)
{
    // A late answer and a missing file both end as absent, so a file found there later fails
    // matches.
    const TimelyStamp now = stampWithin(file);
    return now.answered && now.stamp ? version(*now.stamp) : absent();
}

bool ExpectedVersion::matches(const std::optional<FileStamp>& now) const
{
    // For a version, !now is tested first, because an empty optional must not be dereferenced.
    switch (kind_) {
    case Kind::any:
        return true;
    case Kind::absent:
        return !now;
    case Kind::version:
        return !now || *now == stamp_;
    }
    return false;
}

} // namespace zorv::platform
