#include "app/startup/InstanceChannelFiles.h"

#include "platform/system/Log.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zorv {
namespace {

namespace fs = std::filesystem;

bool isPrivateFolder(const fs::path& folder)
{
    struct stat status {};
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
        && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The kernel takes a socket's path up to the size of sun_path, its
// terminating NUL included; QLocalServer and QLocalSocket keep a byte more
// for the leading NUL of Linux's abstract names, whatever the name.
bool fitsSocketAddress(const fs::path& path)
{
    return path.native().size() + 2 <= sizeof(sockaddr_un::sun_path);
}

} // namespace

InstanceChannelFiles::InstanceChannelFiles(std::filesystem::path folder, std::string name)
    : folder_(std::move(folder))
    , name_(std::move(name))
{
}

std::filesystem::path InstanceChannelFiles::socket() const
{
    return folder_ / (name_ + ".socket");
}

std::filesystem::path InstanceChannelFiles::binding() const
{
    char pid[16];
    std::snprintf(pid, sizeof pid, "%08x", unsigned(::getpid()));
    return folder_ / (name_ + "." + pid + ".socket");
}

std::filesystem::path InstanceChannelFiles::lock() const
{
    return folder_ / (name_ + ".lock");
}

std::filesystem::path InstanceChannelFiles::ownFolder(const std::filesystem::path& temporary, uid_t user)
{
    return temporary / ("zorv-audio-editor-" + std::to_string(user));
}

std::optional<std::filesystem::path> InstanceChannelFiles::chooseFolder(std::string_view name)
{
    const auto usable = [name](const fs::path& folder) {
        const InstanceChannelFiles channel(folder, std::string(name));
        return isPrivateFolder(folder) && fitsSocketAddress(channel.socket()) && fitsSocketAddress(channel.binding());
    };
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/' && usable(runtime))
        return fs::path(runtime);
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    if (!error) {
        const fs::path own = ownFolder(temporary, ::geteuid());
        // Already there when an earlier editor made it; tested either way.
        (void)::mkdir(own.c_str(), 0700);
        if (usable(own))
            return own;
    }
    platform::log("Zorv Audio Editor: no private runtime folder for this user; this editor runs on its own");
    return std::nullopt;
}

} // namespace zorv
