// A rename that must not replace, on a file system that refuses
// RENAME_NOREPLACE: one that keeps hard links, and one that keeps none, as
// a FAT stick through FUSE does. The file system is played by a system
// call filter in a child process, so the name can be taken at the moment
// the fallback renames: a link to a taken name is otherwise refused as such
// before the file system is asked, and never reaches the fallback.

#include "platform/files/AtomicFile.h"
#include "platform/files/FileDescriptor.h"
#include "support/InChildProcess.h"
#include "support/TempFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace zorv {
namespace {

namespace fs = std::filesystem;

enum class HardLinks { kept, none };

// From here on in this process, renameat2 fails with EINVAL and, without
// hard links, linkat with EPERM, whatever they are given. False where the
// filter cannot be set.
bool actAsAFileSystemWithoutNoReplace(HardLinks links)
{
    const __u32 linkErrno = links == HardLinks::none ? EPERM : 0;
    struct sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_linkat, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, linkErrno ? SECCOMP_RET_ERRNO | linkErrno : SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog filter = {static_cast<unsigned short>(std::size(program)), program};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter, 0, 0) == 0;
}

TEST(RenameWithoutReplacing, WithoutHardLinksATakenNameStaysTheFileItWasAndAFreeOneIsTaken)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "the system call filter is written for x86-64";
#endif
    test::TempFolder folder;
    const fs::path mine = folder.path() / "mine.wav";
    const fs::path taken = folder.path() / "taken.wav";
    const fs::path free = folder.path() / "free.wav";
    test::inChildProcess([&] {
        test::writeFile(mine, "mine");
        test::writeFile(taken, "theirs");
        ASSERT_TRUE(actAsAFileSystemWithoutNoReplace(HardLinks::none));

        EXPECT_EQ(platform::renameWithoutReplacing(mine, taken), std::errc::file_exists);
        EXPECT_EQ(test::readFile(taken), "theirs");
        EXPECT_EQ(test::readFile(mine), "mine");

        EXPECT_FALSE(platform::renameWithoutReplacing(mine, free));
        EXPECT_EQ(test::readFile(free), "mine");
        EXPECT_FALSE(fs::exists(mine));
    });
}

// The form that takes its names in folders held open, where hard links
// stand in: the file leaves the folder it was in, and a file of the same
// name in the folder it goes to stays.
TEST(RenameWithoutReplacing, WithHardLinksAFileMovedBetweenFoldersHeldOpenLeavesTheFolderItWasIn)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "the system call filter is written for x86-64";
#endif
    test::TempFolder folder;
    const fs::path from = folder.path() / "from";
    const fs::path to = folder.path() / "to";
    test::inChildProcess([&] {
        fs::create_directories(from);
        fs::create_directories(to);
        test::writeFile(from / "Kick-01.wav", "mine");
        test::writeFile(to / "Kick-01.wav", "theirs");
        const platform::FileDescriptor fromFolder(::open(from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const platform::FileDescriptor toFolder(::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(fromFolder.isOpen() && toFolder.isOpen());
        ASSERT_TRUE(actAsAFileSystemWithoutNoReplace(HardLinks::kept));

        EXPECT_FALSE(platform::renameWithoutReplacing(fromFolder.get(), "Kick-01.wav", toFolder.get(), "Kick-01-2.wav"));
        EXPECT_EQ(test::readFile(to / "Kick-01-2.wav"), "mine");
        EXPECT_EQ(test::readFile(to / "Kick-01.wav"), "theirs");
        EXPECT_FALSE(fs::exists(from / "Kick-01.wav"));
    });
}

} // namespace
} // namespace zorv
