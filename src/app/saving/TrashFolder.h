#pragma once

#include "platform/files/FileDescriptor.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace zorv {

struct TrashOnVolume;

// One Trash of the person's, held open: its "files" and "info" folders as
// descriptors, so that what goes in and out of it goes through the folders
// that were checked, whatever their paths lead to later. Where a folder is
// not made yet (looked at only), the descriptor is the nearest folder above
// it that is, the one it would be made in.
class TrashFolder {
public:
    // What to do with a folder of the Trash that is missing.
    enum class Missing { lookOnly, make };

    // The Trash in the data home ("$XDG_DATA_HOME/Trash"), made when
    // missing with its "files" and "info", private to the person; links on
    // the way are followed.
    static TrashFolder home();

    // The person's Trash on the volume whose top folder is `top`, after the
    // desktop's Trash rules: "$top/.Trash/$uid" where "$top/.Trash" is a
    // sticky folder, no link, of root's or the person's, else
    // "$top/.Trash-$uid". The Trash and its
    // "files" and "info" must each be a folder of the person's own and no
    // link; missing ones are made private to the person (with `make`), or
    // count where they can be made (without). Nothing else counts: another
    // user's folder, or a link to one, would hand the person's files to
    // them.
    static TrashOnVolume onVolume(const std::filesystem::path& top, Missing missing);

    TrashFolder(TrashFolder&&) = default;
    TrashFolder& operator=(TrashFolder&&) = default;

    // The Trash ("…/.Trash-1000"), for the person's eyes.
    const std::filesystem::path& path() const { return path_; }
    int files() const { return files_.get(); }
    int info() const { return info_.get(); }
    // The device the trashed files would be on; nothing when unknown.
    std::optional<dev_t> device() const;

    // Whether its "files" or "info" folder is no longer the one its path
    // leads to: removed, moved or replaced since it was opened.
    bool movedAway() const;

    // The original place of `file` as the Trash's record keeps it: relative
    // to the volume's top for a volume's Trash, else absolute.
    std::filesystem::path recordedPath(const std::filesystem::path& file) const;

private:
    TrashFolder(std::filesystem::path path, std::optional<std::filesystem::path> top, platform::FileDescriptor files,
        platform::FileDescriptor info);

    std::filesystem::path path_;
    std::optional<std::filesystem::path> top_;
    platform::FileDescriptor files_;
    platform::FileDescriptor info_;
};

// A volume's Trash for the person, or why the volume has none they may use
// (each reason a clause: "“/v/.Trash-1000” is a link").
struct TrashOnVolume {
    std::optional<TrashFolder> trash;
    std::vector<std::string> whyNone;
};

} // namespace zorv
