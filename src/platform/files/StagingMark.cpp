#include "platform/files/StagingMark.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/StagingFolder.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv::platform {

namespace {

// What the mark of a staging folder begins with: the folder's own name.
std::string markText(std::string_view folderName)
{
    return "Zorv Audio Editor staging folder " + std::string(folderName) + "\n";
}

} // namespace

bool StagingMark::isStageable(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name != fileName
        && name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string StagingMark::entry(std::string_view name)
{
    std::string entry(name);
    entry.push_back('\0');
    return entry;
}

std::optional<StagingMark> StagingMark::read(int folder, std::string_view name)
{
    constexpr size_t longestMark = 1 << 20;
    struct stat mark {};
    const FileDescriptor file(::openat(folder, fileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen())
        return errno == ENOENT ? std::optional<StagingMark>(StagingMark{}) : std::nullopt;
    if (::fstat(file.get(), &mark) != 0 || !S_ISREG(mark.st_mode))
        return std::nullopt;
    std::string held;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || held.size() + size_t(got) > longestMark) {
            if (got != 0)
                return std::nullopt;
            break;
        }
        held.append(chunk, size_t(got));
    }
    const std::string expected = markText(name);
    // Empty, or only the start of its first line: its writer was killed, or
    // the power cut, before the mark was whole on disk, so it staged nothing.
    if (held.size() < expected.size() && expected.starts_with(held))
        return StagingMark{};
    if (!held.starts_with(expected))
        return std::nullopt;
    StagingMark read{true, {}};
    for (size_t from = expected.size(); from < held.size();) {
        const size_t end = held.find('\0', from);
        const std::string_view entry = std::string_view(held).substr(from, end == std::string::npos ? end : end - from);
        if (!isStageable(entry))
            return std::nullopt;
        // A last name cut short was being listed when its writer was
        // killed, before it made that file: it staged nothing under it.
        if (end == std::string::npos)
            break;
        read.staged.emplace(entry);
        from = end + 1;
    }
    return read;
}

FileDescriptor StagingMark::write(int folder, std::string_view name, std::string_view staged)
{
    FileDescriptor mark(::openat(folder, fileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
        StagingFolder::privateFileMode));
    const std::string text = markText(name) + (staged.empty() ? "" : entry(staged));
    if (mark.isOpen() && (!writeAll(mark.get(), text) || ::fsync(mark.get()) != 0)) {
        const int code = errno;
        mark.close();
        errno = code;
    }
    // Its entry in the folder too; unchecked, as the flush of a replaced
    // file's folder is (FileReplacement).
    if (mark.isOpen())
        ::fsync(folder);
    return mark;
}

} // namespace zorv::platform
