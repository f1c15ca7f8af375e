/*
 * Reads a file's metadata by path or by open descriptor and packs both answers through one helper,
 * so the two kinds of stamp compare field by field.
 */
#include "platform/files/FileStamp.h"

#include <sys/stat.h>

namespace zorv::platform {

namespace {

FileStamp stampOf(const struct stat& info)
{
    return FileStamp{
        static_cast<uint64_t>(info.st_dev),
        static_cast<uint64_t>(info.st_ino),
        static_cast<int64_t>(info.st_size),
        static_cast<int64_t>(info.st_mtim.tv_sec),
        static_cast<int64_t>(info.st_mtim.tv_nsec),
        static_cast<int64_t>(info.st_ctim.tv_sec),
        static_cast<int64_t>(info.st_ctim.tv_nsec),
    };
}

} // namespace

std::optional<FileStamp> FileStamp::of(const std::filesystem::path& file)
{
    struct stat info {};
    // Any failure ends here, so a folder that may not be searched gives the same empty answer as a
    // missing file.
    if (::stat(file.c_str(), &info) != 0)
        return std::nullopt;
    return stampOf(info);
}

std::optional<FileStamp> FileStamp::ofOpen(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    return stampOf(info);
}

} // namespace zorv::platform
