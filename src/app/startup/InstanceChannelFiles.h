#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace zorv {

// The files of the instance channel called `name` in its folder: the socket
// later starts connect to, the name the editor's server is bound to before it
// is moved there, and the lock file that elects the editor; and the choice of
// that folder.
class InstanceChannelFiles final {
public:
    InstanceChannelFiles(std::filesystem::path folder, std::string name);

    const std::filesystem::path& folder() const { return folder_; }
    // "NAME.socket".
    std::filesystem::path socket() const;
    // "NAME.PID.socket": of this process's own, so no other editor's server
    // removes it when it closes; as long for every process.
    std::filesystem::path binding() const;
    // "NAME.lock".
    std::filesystem::path lock() const;

    // The folder for the channel called `name`: $XDG_RUNTIME_DIR when it is
    // an absolute path to a folder of this user that others cannot write to,
    // short enough for the channel's socket names (a socket's path is limited
    // to the kernel's sun_path, less a byte Qt keeps); otherwise (a root shell, su, cron, a deep
    // runtime folder) "zorv-audio-editor-UID" in the temporary folder, made
    // private to this user, when it passes the same tests; nothing when
    // neither does (the editor then runs on its own).
    static std::optional<std::filesystem::path> chooseFolder(std::string_view name);
    // The folder of our own for `user` in the temporary folder `temporary`.
    static std::filesystem::path ownFolder(const std::filesystem::path& temporary, uid_t user);

private:
    std::filesystem::path folder_;
    std::string name_;
};

} // namespace zorv
