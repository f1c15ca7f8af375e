#pragma once

#include "app/saving/Trash.h"
#include "platform/files/FileStamp.h"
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

// An earlier file the export is to move to the Trash, and its stamp when the
// export checked it and asked about it (nothing when it could not be read).
struct EarlierFile {
    std::filesystem::path path;
    std::optional<platform::FileStamp> stamp;

    // The file at path, as it is now.
    static EarlierFile at(const std::filesystem::path& path);
};

// An export stopped because another file took one of its names after the
// export checked it: that file was left as it is. what() says which name,
// and what the export did before it stopped.
class SliceNameTakenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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
    // name in the folder. An earlier file that is gone already (another
    // program removed it) is passed over. When a step fails, what was done
    // is undone and the failure is thrown: the slices in place go back to
    // the hidden folder, only those whose names still lead to the file
    // placed, as its stamp tells (so a file another program put at such a
    // name meanwhile stays, even one that took the slice's inode number),
    // and the trashed files come back where their names are free; where
    // one cannot, it stays in the Trash and LeftInTrashError, naming it,
    // carries the failure. A file the Trash could not take is told with
    // the Trash's reason, and that no slice was saved (and, all put back,
    // that nothing was changed). A file
    // another program put meanwhile where an earlier file was, or at a name
    // that was free, is never trashed or replaced: SliceNameTakenError is
    // thrown. Found among the earlier files, everything is undone as above;
    // found at a slice's name, the export stops there and leaves the slices
    // already in place where they are, and the earlier files in the Trash.
    void replace(const std::vector<EarlierFile>& earlier);

    // Test seam: run with the name each slice has just taken in the folder.
    static inline std::function<void(const std::string& name)> afterPlacing;

private:
    // An added slice: its final name, where it waits, and once it took that
    // name the stamp it had there (taken through the file itself, so that
    // it is the slice's, not what else came to the name).
    struct Added {
        std::string name;
        std::filesystem::path waiting;
        std::optional<platform::FileStamp> placed;
    };

    std::runtime_error unwritableFolder(const std::error_code& error) const;
    void trash(const std::vector<EarlierFile>& earlier,
        std::vector<std::pair<std::filesystem::path, Trash::Moved>>& trashed) const;
    std::error_code place(Added& slice) const;
    void unplace(size_t placed) const;
    SliceNameTakenError takenName(const std::string& name, size_t placed, bool trashedAny) const;

    std::filesystem::path folder_;
    // The hidden folder: held while it exists, so that no other save into
    // the folder takes it for one left by an export that died.
    std::optional<platform::LockedTemporary> staging_;
    std::vector<Added> added_;
};

} // namespace zorv
