#pragma once

#include "platform/files/FileSystemDeadline.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace zorv::platform {

// A few files (the open documents') that many paths are compared with by
// DocumentPath::sameFile's rule, each asked about once: a path whose stamp
// was just taken is then found by its device and inode in one look, whatever
// the number of files, and no file system is asked again.
class SameFileIndex {
public:
    // The files with their stamps as just asked.
    explicit SameFileIndex(std::vector<std::pair<std::filesystem::path, TimelyStamp>> files);
    // The files, each asked about now (stampsWithin).
    static SameFileIndex within(const std::vector<std::filesystem::path>& files);
    // The files, none asked about (as for a path whose disk did not answer):
    // each is one with a path only as DocumentPath::sameFile tells it
    // without their stamps.
    static SameFileIndex unasked(const std::vector<std::filesystem::path>& files);

    // The position of the first of the files that `file`, of stamp `stamp`
    // as just asked, is one with; nothing when it is none of them.
    std::optional<std::size_t> find(const std::filesystem::path& file, const TimelyStamp& stamp) const;

private:
    std::vector<std::pair<std::filesystem::path, TimelyStamp>> files_;
    // The first position of each file that answered with a stamp.
    std::map<std::pair<uint64_t, uint64_t>, std::size_t> byIdentity_;
    // The files that did not answer or are not there: known by name alone.
    std::vector<std::size_t> byName_;
};

} // namespace zorv::platform
