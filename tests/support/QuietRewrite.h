#pragma once

#include <filesystem>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv::test {

// Another program rewriting part of a file in place, keeping its size, and
// putting its modification time back (a tag editor's "keep the file date";
// `dd conv=notrunc` then `touch -d` by hand). Answers what the file system
// says of the file before and after, for a test to show what is left to
// tell the two apart.
struct QuietRewrite {
    struct stat before {};
    struct stat after {};

    bool sizeAndDateKept() const
    {
        return before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec
            && before.st_mtim.tv_nsec == after.st_mtim.tv_nsec;
    }
    bool changeTimeMoved() const
    {
        return before.st_ctim.tv_sec != after.st_ctim.tv_sec || before.st_ctim.tv_nsec != after.st_ctim.tv_nsec;
    }
};

inline QuietRewrite rewriteKeepingDate(const std::filesystem::path& file, off_t offset, std::string_view bytes)
{
    QuietRewrite rewrite;
    ::stat(file.c_str(), &rewrite.before);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        (void)!::pwrite(fd, bytes.data(), bytes.size(), offset);
        const struct timespec times[2] = {rewrite.before.st_atim, rewrite.before.st_mtim};
        ::futimens(fd, times);
        ::close(fd);
    }
    ::stat(file.c_str(), &rewrite.after);
    return rewrite;
}

} // namespace zorv::test
