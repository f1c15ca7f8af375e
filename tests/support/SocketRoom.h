#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/un.h>

namespace zorv::test {

// Why a socket cannot be made at `socket`, where its path is too long for a
// socket address; nothing when it can be. The kernel takes a path up to
// sun_path, its NUL included; Qt's local sockets keep a byte more. A test
// whose sockets go under TMPDIR skips with this where TMPDIR is too deep.
inline std::optional<std::string> noRoomForSocket(const std::filesystem::path& socket)
{
    if (socket.native().size() + 2 <= sizeof(sockaddr_un::sun_path))
        return std::nullopt;
    const char* temporary = std::getenv("TMPDIR");
    return "no room for a socket's path in " + socket.parent_path().string() + " (TMPDIR "
        + (temporary ? temporary : "unset") + "): " + socket.string() + " is "
        + std::to_string(socket.native().size()) + " bytes long";
}

} // namespace zorv::test
