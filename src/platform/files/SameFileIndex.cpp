/*
 * Finds which of a fixed list of files a given path is one with. The constructor splits positions
 * into a map by device and inode for files with a stamp, and a list for the others. find() looks
 * in the map first, then compares by DocumentPath::sameFile where identity cannot settle it, and
 * gives the lowest position that matches.
 */
#include "platform/files/SameFileIndex.h"

#include "platform/files/DocumentPath.h"

namespace zorv::platform {

SameFileIndex::SameFileIndex(std::vector<std::pair<std::filesystem::path, TimelyStamp>> files)
    : files_(std::move(files))
{
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const TimelyStamp& stamp = files_[i].second;
        if (stamp.answered && stamp.stamp)
            byIdentity_.emplace(std::pair{stamp.stamp->device, stamp.stamp->inode}, i);
        else
            byName_.push_back(i);
    }
}

SameFileIndex SameFileIndex::within(const std::vector<std::filesystem::path>& files)
{
    const std::vector<TimelyStamp> stamps = stampsWithin(files);
    std::vector<std::pair<std::filesystem::path, TimelyStamp>> stamped;
    // Pairs by position, so the stamps must come in the order of the files.
    for (std::size_t i = 0; i < files.size(); ++i)
        stamped.emplace_back(files[i], stamps[i]);
    return SameFileIndex(std::move(stamped));
}

SameFileIndex SameFileIndex::unasked(const std::vector<std::filesystem::path>& files)
{
    std::vector<std::pair<std::filesystem::path, TimelyStamp>> unstamped;
    for (const std::filesystem::path& file : files)
        unstamped.emplace_back(file, TimelyStamp{});
    return SameFileIndex(std::move(unstamped));
}

std::optional<std::size_t> SameFileIndex::find(const std::filesystem::path& file, const TimelyStamp& stamp) const
{
    // A file that did not answer has no identity to find: each of them is
    // compared with it by DocumentPath::sameFile.
    const std::vector<std::size_t>* byName = &byName_;
    std::vector<std::size_t> every;
    if (!stamp.answered) {
        for (std::size_t i = 0; i < files_.size(); ++i)
            every.push_back(i);
        byName = &every;
    }
    std::optional<std::size_t> first;
    if (stamp.answered && stamp.stamp) {
        const auto found = byIdentity_.find({stamp.stamp->device, stamp.stamp->inode});
        if (found != byIdentity_.end())
            first = found->second;
    }
    for (const std::size_t i : *byName) {
        // Positions ascend, so none after `first` can improve on it. With 3 found by identity and
        // 1 and 5 known by name, only 1 is compared; if it matches, it replaces 3 and the loop
        // ends at 5.
        if (first && *first < i)
            break;
        if (DocumentPath::sameFile(files_[i].first, files_[i].second, file, stamp))
            first = i;
    }
    return first;
}

} // namespace zorv::platform
