#pragma once

#include <filesystem>
#include <string_view>

#include <fcntl.h>
#include <time.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv::test {

// Another program rewriting part of a file in place, keeping its size, and
// putting its modification time back (a tag editor's "keep the file date";
// `dd conv=notrunc` then `touch -d` by hand). Answers what the file system
// says of the file before and after, for a test to show that only the
// change time tells the two apart.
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
    // A kernel that stamps changes from its coarse clock gives a change in
    // the same tick as the last one the same time; a program a moment later
    // would not. Wait for that tick to pass.
    for (;;) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > rewrite.before.st_ctim.tv_sec
            || (now.tv_sec == rewrite.before.st_ctim.tv_sec && now.tv_nsec > rewrite.before.st_ctim.tv_nsec))
            break;
        ::usleep(1000);
    }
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
