#pragma once

#include "platform/files/LockedTemporary.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace zorv {

// A new set of slice files, written completely in a hidden folder inside the
// slices folder before any earlier file moves. Only then do the earlier files
// go to the Trash and the new ones take their names, so a failure at any step
// leaves the earlier files where they were and none of the new set. Short
// names inside the hidden folder keep every temporary file name within the
// file system's limit, however long the slices' names are. A hidden folder
// left by an export that died is removed by the next save into the folder.
class SliceStaging {
public:
    // Makes the hidden folder; throws std::runtime_error when it cannot.
    // The folder goes, with whatever is still in it, when this goes.
    explicit SliceStaging(std::filesystem::path folder);
    SliceStaging(const SliceStaging&) = delete;
    SliceStaging& operator=(const SliceStaging&) = delete;

    // Writes the slice to be called `fileName` through `write`, which gets
    // the path to write it at. A failure is thrown again naming the file.
    void add(const std::string& fileName, const std::function<void(const std::filesystem::path&)>& write);

    // Moves `earlier` to the Trash in order, then gives every added slice its
    // name in the folder. When a step fails, what was done is undone (the
    // trashed files come back) and the failure is thrown.
    void replace(const std::vector<std::filesystem::path>& earlier);

private:
    std::runtime_error unwritableFolder(const std::error_code& error) const;

    std::filesystem::path folder_;
    // The hidden folder: held while it exists, so that no other save into
    // the folder takes it for one left by an export that died.
    std::optional<platform::LockedTemporary> staging_;
    // The final name of each added slice and where it waits.
    std::vector<std::pair<std::string, std::filesystem::path>> added_;
};

} // namespace zorv
