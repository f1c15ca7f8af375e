#include "platform/defaults/DefaultsFile.h"

#include "platform/defaults/DefaultsJson.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv::platform::DefaultsFile {

namespace {

namespace fs = std::filesystem;

// Settings are small; a file far beyond this is not ours to load.
constexpr std::size_t kMaxFileSize = 64u << 20;

// What an open file holds, up to the limit; nothing and a reason otherwise.
std::optional<std::string> readAll(int fd, std::string& why)
{
    // Read what is there, never what the size claims.
    std::string text;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            why = std::strerror(errno);
            return std::nullopt;
        }
        if (got == 0)
            return text;
        text.append(chunk, static_cast<std::size_t>(got));
        if (text.size() > kMaxFileSize) {
            why = "larger than 64 MiB";
            return std::nullopt;
        }
    }
}

bool isMissing(int error)
{
    return error == ENOENT || error == ENOTDIR; // no file, or not even its folder
}

// Whose file may be read, and whether through a link.
enum class Reach { anyFollowingLinks, ownWithoutLinks };

// The settings in the file at path: an empty dictionary when there is no
// file; nothing and a reason when it cannot be read as a JSON object. Only a
// regular file (or, when links are followed, a link to one) is read.
// Anything else is refused without being opened, as opening a named pipe
// waits for a writer and opening a device may do something; the open itself
// does not wait either, and what it opened is checked again, as another file
// may have taken the name since.
std::optional<DefaultsValue::Dictionary> readFile(const fs::path& path, Reach reach, std::string& why,
    std::vector<std::string>* leftOut)
{
    const bool own = reach == Reach::ownWithoutLinks;
    struct stat info {};
    if ((own ? ::lstat(path.c_str(), &info) : ::stat(path.c_str(), &info)) != 0) {
        if (isMissing(errno))
            return DefaultsValue::Dictionary();
        why = std::strerror(errno);
        return std::nullopt;
    }
    int fd = -1;
    if (S_ISREG(info.st_mode)) {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (own ? O_NOFOLLOW : 0));
        if (fd < 0 && isMissing(errno))
            return DefaultsValue::Dictionary();
        if (fd < 0 && errno != ELOOP) {
            why = std::strerror(errno);
            return std::nullopt;
        }
    }
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = "not a regular file";
        if (fd >= 0)
            ::close(fd);
        return std::nullopt;
    }
    if (own && info.st_uid != ::geteuid()) {
        why = "owned by another user";
        ::close(fd);
        return std::nullopt;
    }
    const auto text = readAll(fd, why);
    ::close(fd);
    if (!text)
        return std::nullopt;
    if (text->empty()) {
        why = "the file is empty";
        return std::nullopt;
    }
    return DefaultsJson::decode(*text, &why, leftOut);
}

} // namespace

std::optional<DefaultsValue::Dictionary> read(const fs::path& path, std::string& why, std::vector<std::string>& leftOut)
{
    return readFile(path, Reach::anyFollowingLinks, why, &leftOut);
}

std::optional<DefaultsValue::Dictionary> readOwn(const fs::path& path, std::string& why)
{
    return readFile(path, Reach::ownWithoutLinks, why, nullptr);
}

} // namespace zorv::platform::DefaultsFile
