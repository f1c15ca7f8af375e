// The checks and the final step every writer of a user's file shares:
// temporaries private until the file is complete, the permission bits a file
// ends with, a write-protected file refused, a file in a sticky folder
// replaced only by its owners, and a destination another program changed
// meanwhile left as it is.
#include "platform/files/AtomicFile.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/LockedTemporary.h"
#include "support/FileAccess.h"
#include "support/FileModes.h"
#include "support/InChildProcess.h"
#include "support/QuietRewrite.h"
#include "support/SharedFolders.h"
#include "support/TempFolder.h"
#include "support/TestFiles.h"
#include "support/WrittenStamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zorv::platform {
namespace {

namespace fs = std::filesystem;
using test::modeOf;
using test::QuietRewrite;
using test::rewriteKeepingDate;
using test::namesIn;
using test::readFile;
using test::ScopedUmask;
using test::writeFile;

class FileReplacement : public ::testing::Test {
protected:
    const fs::path& folder() const { return dir.path(); }

    test::TempFolder dir;
};

// Whatever the umask grants, a temporary is the user's alone: a file 0600,
// a folder 0700 (one the owner can write in, even under a umask that takes
// that away).
TEST_F(FileReplacement, TemporariesArePrivateWhateverTheUmask)
{
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(0277)}) {
        SCOPED_TRACE(mask);
        const ScopedUmask umask(mask);
        std::error_code error;
        const auto file = LockedTemporary::fileFor(folder() / "take.wav", error);
        ASSERT_TRUE(file) << error.message();
        EXPECT_EQ(modeOf(file->path()) & 0077, 0u);
        for (const auto kind : {LockedTemporary::Kind::saveFolder, LockedTemporary::Kind::sliceFolder}) {
            const auto made = LockedTemporary::folderIn(folder(), kind, error);
            ASSERT_TRUE(made) << error.message();
            EXPECT_EQ(modeOf(made->path()), 0700u) << made->path();
        }
    }
}

// The group of a file made with open(…, O_CREAT) in folder by the calling
// thread; -1 when none can be made.
gid_t groupOpenGives(const fs::path& folder)
{
    const fs::path probe = folder / "opened";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    struct stat made {};
    const bool ok = fd >= 0 && ::fstat(fd, &made) == 0;
    if (fd >= 0)
        ::close(fd);
    fs::remove(probe);
    return ok ? made.st_gid : gid_t(-1);
}

gid_t groupOf(const fs::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_gid : gid_t(-1);
}

// In a folder whose new files go to its group (set-group-ID), a temporary
// folder keeps that bit, which leaves it private (0700 and the bit), so what
// is made in it gets the group that open gives a file made beside it; under
// a umask that makes the folder's mode change too.
TEST_F(FileReplacement, TemporariesInASetGroupIdFolderKeepItsGroupAndStayPrivate)
{
    const test::Saver user = test::ordinarySaver();
    if (::geteuid() != 0 && user.member == user.primary)
        GTEST_SKIP() << "the test user belongs to no group besides its own";
    const gid_t group = user.member;
    ASSERT_EQ(::chown(folder().c_str(), uid_t(-1), group), 0) << std::strerror(errno);
    ASSERT_EQ(::chmod(folder().c_str(), 02775), 0);
    for (const mode_t mask : {mode_t(022), mode_t(0277)}) {
        SCOPED_TRACE(mask);
        const ScopedUmask umask(mask);
        const gid_t opened = groupOpenGives(folder());
        ASSERT_EQ(opened, group) << "open itself";
        std::error_code error;
        const auto file = LockedTemporary::fileFor(folder() / "take.wav", error);
        ASSERT_TRUE(file) << error.message();
        EXPECT_EQ(groupOf(file->path()), opened);
        EXPECT_EQ(modeOf(file->path().parent_path()), 02700u);
        for (const auto kind : {LockedTemporary::Kind::saveFolder, LockedTemporary::Kind::sliceFolder}) {
            const auto made = LockedTemporary::folderIn(folder(), kind, error);
            ASSERT_TRUE(made) << error.message();
            EXPECT_EQ(modeOf(made->path()), 02700u) << made->path();
            EXPECT_EQ(groupOf(made->path()), opened);
        }
    }
}

// Somebody outside a set-group-ID folder's group whose umask, or the
// folder's default ACL, takes the owner's own bits from a new folder: the
// temporary folder's mode must change, which for them drops its
// set-group-ID bit, so the new file would be of their own group, where open
// gives the folder's, and their own file of the folder's group would lose it.
// Nothing is written, and the error names that cause.
TEST_F(FileReplacement, AFileThatCannotHaveItsFoldersGroupIsNotWritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: only root gives a folder to a group it is not in";
    struct Case {
        const char* name;
        mode_t umask;
        const char* defaults;
        const char* cause;
    };
    const Case cases[] = {
        {"umask 0277", 0277, nullptr, "the umask 0277"},
        {"a default ACL without x for the owner", 022, "u::rw-,g::rwx,o::rwx", "the folder's default ACL"},
    };
    const test::Saver outsider = test::ordinarySaver();
    const gid_t group = outsider.member + 10;
    ASSERT_EQ(::chmod(folder().c_str(), 0711), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path project = folder() / c.name;
        fs::create_directory(project);
        ASSERT_EQ(::chown(project.c_str(), 0, group), 0) << std::strerror(errno);
        ASSERT_EQ(::chmod(project.c_str(), 02777), 0);
        if (c.defaults) {
            ASSERT_TRUE(test::outputOf({"setfacl", "-d", "-m", c.defaults, project.string()}));
        }
        // Their own file, which the folder's group may read and write.
        const fs::path existing = project / "take.json";
        writeFile(existing, "theirs");
        ASSERT_EQ(::chown(existing.c_str(), outsider.uid, group), 0) << std::strerror(errno);
        ASSERT_EQ(::chmod(existing.c_str(), 0660), 0);
        const fs::path file = project / "new.json";
        const ScopedUmask umask(c.umask);
        const test::ActingAs acting(outsider);
        ASSERT_TRUE(acting.ok());
        ASSERT_EQ(groupOpenGives(project), group) << "open itself";
        const struct group* entry = ::getgrgid(group);
        const std::string named = entry ? entry->gr_name : std::to_string(group);
        const std::string how = "as someone outside " + named + ": " + c.cause
            + " leaves the folder it is written in without its owner's rights, and giving them took that folder's "
              "set-group-ID bit";
        const std::pair<fs::path, std::string> refusals[] = {
            {file, "cannot give it the group " + named + " of its folder, " + how + ": " + std::strerror(EPERM)},
            {existing, "cannot keep its group " + named + ", " + how},
        };
        for (const auto& [target, refusal] : refusals) {
            bool written = false;
            ReplaceOptions options;
            options.hooks.beforeReplace = [&](const fs::path&) { written = true; };
            try {
                writeFileGuarded(target, "{}\n", options);
                ADD_FAILURE() << "written, in group " << groupOf(target);
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(error.what(), "cannot replace " + target.string() + ": " + refusal);
            }
            if (target == existing) {
                EXPECT_FALSE(written) << "refused only once the file was written";
            }
        }
        EXPECT_EQ(readFile(existing), "theirs");
        EXPECT_EQ(groupOf(existing), group);
        EXPECT_EQ(namesIn(project), std::vector<std::string>{"take.json"});
    }
}

// Mid-write the temporary file is readable by nobody else, even with a
// umask that lets every new file be read; then the file takes the mode of
// the one it replaces, or a new file's mode under the umask.
TEST_F(FileReplacement, TheTemporaryStaysPrivateUntilTheFileTakesItsMode)
{
    struct Case {
        const char* name;
        std::optional<mode_t> existing;
        mode_t mask;
        mode_t expected;
    };
    const Case cases[] = {
        {"new, umask 0", std::nullopt, 0, 0666},
        {"new, umask 027", std::nullopt, 027, 0640},
        {"existing 0644, umask 0", 0644, 0, 0644},
        {"existing 0600, umask 0", 0600, 0, 0600},
        {"existing 0660, umask 077", 0660, 077, 0660},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder() / "take.wav";
        fs::remove(file);
        if (c.existing) {
            writeFile(file, "old");
            fs::permissions(file, fs::perms(*c.existing));
        }
        const ScopedUmask umask(c.mask);
        ReplaceOptions options;
        std::optional<mode_t> midWrite;
        options.hooks.beforeReplace = [&](const fs::path& temporary) { midWrite = modeOf(temporary); };

        writeFileGuarded(file, "new", options);

        ASSERT_TRUE(midWrite);
        EXPECT_EQ(*midWrite & 0077, 0u) << std::oct << *midWrite;
        EXPECT_EQ(modeOf(file), c.expected) << std::oct << modeOf(file);
        EXPECT_EQ(readFile(file), "new");
    }
}

// The system calls that change a mode, and the one that removes an ACL.
const std::vector<long> modeChanges = {
#ifdef SYS_chmod
    SYS_chmod,
#endif
    SYS_fchmod, SYS_fchmodat,
    452, // fchmodat2, as the C library calls it where the kernel has it
};
const std::vector<long> aclRemovals = {SYS_fremovexattr};
// The one that sets an ACL (and any other attribute).
const std::vector<long> aclSets = {SYS_fsetxattr};

// Makes the calling process, for the rest of its life, answer every call of
// calls with error, as a file system that keeps no modes answers a change
// of a mode (FAT through FUSE ENOSYS, FAT a mode it cannot hold EPERM), or
// a failing disk (EIO). Only in a child: it cannot be undone.
bool refuseCalls(const std::vector<long>& calls, int error)
{
#if defined(__x86_64__)
    constexpr uint32_t arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr uint32_t arch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    std::vector<sock_filter> program = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (const long call : calls) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(call), 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (uint32_t(error) & SECCOMP_RET_DATA)));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter {static_cast<unsigned short>(program.size()), program.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// On a file system that keeps no modes, the temporary folder's and file's
// mode changes are refused: the save goes ahead, in place and to a new name,
// the file keeping what the file system gives it, as any program's, and
// leaves nothing behind. Under a umask that takes the owner's own bits, so
// that the folder's mode must change too.
TEST_F(FileReplacement, AFileSystemThatKeepsNoModesTakesTheSaveAsItGivesIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: a folder made under umask 0277 whose mode cannot change lets only root make "
                        "files in it";
    for (const int error : {ENOSYS, EPERM}) {
        SCOPED_TRACE(std::strerror(error));
        const fs::path take = folder() / "take.wav";
        const fs::path fresh = folder() / "new.wav";
        fs::remove(take);
        fs::remove(fresh);
        writeFile(take, "old");
        test::inChildProcess([&] {
            const ScopedUmask umask(0277);
            ASSERT_TRUE(refuseCalls(modeChanges, error)) << std::strerror(errno);
            ASSERT_NE(::chmod(take.c_str(), 0600), 0);
            ASSERT_EQ(errno, error) << "the filter";
            for (const fs::path& file : {take, fresh}) {
                try {
                    writeFileGuarded(file, "saved");
                } catch (const std::exception& failed) {
                    ADD_FAILURE() << failed.what();
                }
                EXPECT_EQ(readFile(file), "saved");
            }
        });
        EXPECT_EQ(namesIn(folder()), (std::vector<std::string>{"new.wav", "take.wav"}));
    }
}

// Where the file system keeps modes, any other refusal of the staged file's
// mode change or ACL removal stops the save in the system's words, before
// the original is replaced; nothing is left behind. So does any refusal of
// the ACL the file has (or its folder gives a new file), even one that means
// "keeps no modes" elsewhere: a file system that gave a file an ACL keeps
// modes.
TEST_F(FileReplacement, AnyOtherRefusalOfAModeOrAnAclStopsTheSaveInItsWords)
{
    struct Case {
        const char* name;
        const std::vector<long>* calls;
        const char* what;
        std::vector<int> errors;
        // The file's ACL, and its folder's default ACL for a new file.
        const char* acl = nullptr;
    };
    const Case cases[] = {
        {"mode", &modeChanges, "cannot set its mode", {EIO}},
        {"ACL removal", &aclRemovals, "cannot remove the ACL of its staged file", {EIO}},
        {"ACL", &aclSets, "cannot keep its ACL", {EPERM, ENOSYS, EOPNOTSUPP, EIO}, "u:61001:r"},
    };
    const std::optional<std::string> noAcls = test::whyNoAcls(folder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.acl && noAcls)
            continue;
        for (const int error : c.errors) {
            SCOPED_TRACE(std::strerror(error));
            for (const bool exists : {true, false}) {
                SCOPED_TRACE(exists ? "in place" : "new");
                const fs::path file = folder() / "take.wav";
                fs::remove(file);
                if (exists)
                    writeFile(file, "old");
                if (c.acl) {
                    ASSERT_TRUE(exists ? test::outputOf({"setfacl", "-m", c.acl, file.string()})
                                       : test::outputOf({"setfacl", "-d", "-m", c.acl, folder().string()}));
                }
                test::inChildProcess([&] {
                    // The folder made needs no mode change.
                    const ScopedUmask umask(022);
                    ASSERT_TRUE(refuseCalls(*c.calls, error)) << std::strerror(errno);
                    try {
                        writeFileGuarded(file, "saved");
                        ADD_FAILURE() << "saved";
                    } catch (const std::exception& failed) {
                        EXPECT_EQ(std::string(failed.what()),
                            "cannot replace " + file.string() + ": " + c.what + ": " + std::strerror(error));
                    }
                });
                if (c.acl && !exists) {
                    ASSERT_TRUE(test::outputOf({"setfacl", "-k", folder().string()}));
                }
                EXPECT_EQ(readFile(file), exists ? "old" : "");
                EXPECT_EQ(namesIn(folder()), exists ? std::vector<std::string>{"take.wav"} : std::vector<std::string>{});
            }
        }
    }
    if (noAcls)
        GTEST_SKIP() << *noAcls << ": the ACL's refusals were not tried";
}

// A staging folder's mark that cannot be flushed to disk stops the
// temporary before anything is staged there, so that no power cut finds a
// staged file in a folder without its mark: no folder is made, and no name
// is staged in one made before.
TEST_F(FileReplacement, AStagingFolderWhoseMarkCannotBeFlushedStagesNothing)
{
    using Kind = LockedTemporary::Kind;
    test::inChildProcess([&] {
        std::error_code error;
        auto earlier = LockedTemporary::folderIn(folder(), Kind::saveFolder, error);
        ASSERT_TRUE(earlier) << error.message();
        ASSERT_TRUE(refuseCalls({SYS_fsync, SYS_fdatasync}, EIO)) << std::strerror(errno);
        for (const Kind kind : {Kind::file, Kind::saveFolder, Kind::sliceFolder}) {
            SCOPED_TRACE(int(kind));
            error.clear();
            const bool made = kind == Kind::file ? LockedTemporary::fileFor(folder() / "take.wav", error).has_value()
                                                 : LockedTemporary::folderIn(folder(), kind, error).has_value();
            EXPECT_FALSE(made);
            EXPECT_EQ(error.value(), EIO) << error.message();
        }
        error.clear();
        EXPECT_FALSE(earlier->stage("take.wav", error));
        EXPECT_EQ(error.value(), EIO) << error.message();
        EXPECT_EQ(namesIn(folder()), std::vector<std::string>{earlier->path().filename().string()});
    });
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{});
}

// Made so by its owner, or on a file system that refuses writing: the words
// are the system's (root writes a 0444 file anyway, but its owner marked it
// as not to be written).
TEST_F(FileReplacement, AFileThePersonMayNotWriteIsWriteProtected)
{
    const fs::path file = folder() / "take.wav";
    writeFile(file, "mine");
    EXPECT_EQ(writeProtection(file), std::nullopt);
    EXPECT_EQ(writeProtection(folder() / "missing.wav"), std::nullopt);
    fs::permissions(file, fs::perms(0444));
    EXPECT_EQ(writeProtection(file), std::string(std::strerror(EACCES)));
    // A link to it is as protected as the file.
    fs::create_symlink(file, folder() / "link.wav");
    EXPECT_EQ(writeProtection(folder() / "link.wav"), std::string(std::strerror(EACCES)));
    // Writable by its group alone: root may write it, its owner may not.
    fs::permissions(file, fs::perms(0464));
    EXPECT_EQ(writeProtection(file),
        ::geteuid() == 0 ? std::nullopt : std::optional<std::string>(std::strerror(EACCES)));
}

TEST_F(FileReplacement, AWriteProtectedFileIsRefusedBeforeAnythingIsWritten)
{
    const fs::path file = folder() / "take.wav";
    writeFile(file, "theirs");
    fs::permissions(file, fs::perms(0444));
    try {
        writeFileGuarded(file, "mine");
        ADD_FAILURE() << "replaced";
    } catch (const WriteProtectedError& error) {
        EXPECT_EQ(error.file(), file);
        EXPECT_EQ(std::string(error.what()), "cannot replace " + file.string() + ": " + std::strerror(EACCES));
    }
    EXPECT_EQ(readFile(file), "theirs");
    EXPECT_EQ(modeOf(file), 0444u);
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"take.wav"});

    // The application's own settings file is written as before.
    std::string error;
    EXPECT_TRUE(writeFileAtomically(file, "settings", error)) << error;
    EXPECT_EQ(readFile(file), "settings");
    EXPECT_EQ(modeOf(file), 0444u);
}

// Another program puts its version at the path while the file is written:
// the check just before the rename finds it, and its version stays. Where
// there was no file, any file that appears is theirs.
TEST_F(FileReplacement, AnotherProgramsVersionArrivingMeanwhileIsNotReplaced)
{
    const fs::path file = folder() / "take.wav";
    struct Case {
        const char* name;
        bool existed; // when the writer was asked to write
        void (*change)(const fs::path&);
    };
    const auto renamedThere = [](const fs::path& at) {
        writeFile(at.parent_path() / "theirs.tmp", "them");
        fs::rename(at.parent_path() / "theirs.tmp", at);
    };
    const Case cases[] = {
        {"rewritten in place", true, [](const fs::path& at) { writeFile(at, "theirs, longer"); }},
        {"replaced by rename", true, renamedThere},
        {"made at a new name", false, [](const fs::path& at) { writeFile(at, "theirs, new"); }},
        {"renamed to a new name", false, renamedThere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        if (c.existed)
            writeFile(file, "read");
        ReplaceOptions options;
        options.expected = ExpectedVersion::of(file);
        options.hooks.beforeReplace = [&](const fs::path&) { c.change(file); };
        const std::string theirs = [&] {
            EXPECT_THROW(writeFileGuarded(file, "mine", options), FileChangedError);
            return readFile(file);
        }();
        EXPECT_NE(theirs, "mine");
        EXPECT_NE(theirs, "read");
        EXPECT_FALSE(theirs.empty());
        EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"take.wav"}) << "the temporary was left";
    }

    // Unchanged, or gone: written.
    writeFile(file, "read");
    ReplaceOptions options;
    options.expected = ExpectedVersion::of(file);
    writeFileGuarded(file, "mine", options);
    EXPECT_EQ(readFile(file), "mine");
    fs::remove(file);
    writeFileGuarded(file, "again", options);
    EXPECT_EQ(readFile(file), "again");
    // Still nothing where nothing was: written.
    const fs::path other = folder() / "other.wav";
    options.expected = ExpectedVersion::of(other);
    writeFileGuarded(other, "new", options);
    EXPECT_EQ(readFile(other), "new");
    // Without a version to expect (the application's own files), whatever
    // is there is replaced.
    ReplaceOptions unchecked;
    unchecked.hooks.beforeReplace = [&](const fs::path&) { writeFile(file, "theirs"); };
    writeFileGuarded(file, "settings", unchecked);
    EXPECT_EQ(readFile(file), "settings");
}

// A name the final check found free is taken only while it still is: a file
// another program puts there between the check and the rename stays, and
// the write is refused as for any other version arriving meanwhile. Without
// a version to expect, whatever is there is replaced.
TEST_F(FileReplacement, AFileArrivingAtANameFoundFreeAfterTheCheckIsNotReplaced)
{
    const fs::path file = folder() / "take.wav";
    struct Case {
        const char* name;
        bool existedWhenAsked; // and was gone by the check
        bool checked;
    };
    const Case cases[] = {
        {"a new name", false, true},
        {"the known version gone meanwhile", true, true},
        {"no version to expect", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        if (c.existedWhenAsked)
            writeFile(file, "read");
        ReplaceOptions options;
        if (c.checked)
            options.expected = ExpectedVersion::of(file);
        options.hooks.beforeReplace = [&](const fs::path&) { fs::remove(file); };
        options.hooks.afterCheck = [&](const fs::path& at) {
            EXPECT_EQ(at, file);
            writeFile(file, "theirs");
        };
        if (c.checked) {
            EXPECT_THROW(writeFileGuarded(file, "mine", options), FileChangedError);
            EXPECT_EQ(readFile(file), "theirs");
        } else {
            writeFileGuarded(file, "mine", options);
            EXPECT_EQ(readFile(file), "mine");
        }
        EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"take.wav"}) << "the temporary was left";
    }
}

// The file's folder is moved away while the file is written: the write says
// so, whenever in the final step it finds out, and nothing is written where
// the folder went.
TEST_F(FileReplacement, AFolderMovedAwayDuringTheWriteIsToldAsSuch)
{
    const fs::path music = folder() / "music";
    const fs::path file = music / "take.wav";
    const fs::path moved = folder() / "moved";
    struct Case {
        const char* name;
        bool existed;
        bool beforeTheCheck; // else after it, just before the rename
    };
    const Case cases[] = {
        {"a new file, moved before its rights are given", false, true},
        {"a file there, moved before its rights are given", true, true},
        {"a new file, moved just before the rename", false, false},
        {"a file there, moved just before the rename", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(moved);
        fs::create_directory(music);
        if (c.existed)
            writeFile(file, "read");
        ReplaceOptions options;
        options.expected = ExpectedVersion::of(file);
        const auto moveAway = [&](const fs::path&) { fs::rename(music, moved); };
        if (c.beforeTheCheck)
            options.hooks.beforeReplace = moveAway;
        else
            options.hooks.afterCheck = moveAway;
        try {
            writeFileGuarded(file, "mine", options);
            ADD_FAILURE() << "written";
        } catch (const FileChangedError& error) {
            ADD_FAILURE() << error.what();
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()),
                "cannot replace " + file.string() + ": its folder " + music.string()
                    + " was moved or removed while it was being written");
        }
        EXPECT_EQ(namesIn(moved), c.existed ? std::vector<std::string>{"take.wav"} : std::vector<std::string>{});
        if (c.existed) {
            EXPECT_EQ(readFile(moved / "take.wav"), "read");
        }
    }
}

// A rewrite in place that keeps the size and puts the modification time
// back is another version too: the change time, which no program can set
// back, tells.
TEST_F(FileReplacement, ARewriteKeepingSizeAndDateIsNotReplaced)
{
    const fs::path file = folder() / "take.wav";
    writeFile(file, "read");
    ReplaceOptions options;
    options.expected = ExpectedVersion::of(file);
    QuietRewrite rewrite;
    options.hooks.beforeReplace = [&](const fs::path&) { rewrite = rewriteKeepingDate(file, 0, "RE"); };
    bool refused = false;
    try {
        writeFileGuarded(file, "mine", options);
    } catch (const FileChangedError&) {
        refused = true;
    }
    ASSERT_TRUE(rewrite.sizeAndDateKept());
    ASSERT_TRUE(rewrite.changeTimeMoved());
    EXPECT_TRUE(refused);
    EXPECT_EQ(readFile(file), "REad");
}

// The stamp answered is the written file's own, not whatever is at the path
// when the writer's caller asks.
TEST_F(FileReplacement, TheStampAnsweredIsTheWrittenFiles)
{
    const fs::path file = folder() / "take.wav";
    ReplaceOptions options;
    std::optional<FileStamp> atRename;
    // Swapped before the writer takes the stamp: only the open file still
    // tells which one was written. The hook runs before the stamp is taken,
    // or it shows nothing: a date it gives the written file must be in it.
    const timespec given[2] = {{981158400, 0}, {981158400, 123456789}}; // 2001-02-03 00:00 UTC
    options.hooks.afterReplace = [&](const fs::path& at) {
        ASSERT_EQ(::utimensat(AT_FDCWD, at.c_str(), given, 0), 0) << std::strerror(errno);
        atRename = FileStamp::of(at);
        writeFile(folder() / "theirs.tmp", "theirs!");
        fs::rename(folder() / "theirs.tmp", at);
    };
    const FileStamp written = writeFileGuarded(file, "mine", options);
    ASSERT_TRUE(atRename);
    EXPECT_EQ((std::pair(written.modifiedSeconds, written.modifiedNanoseconds)),
        (std::pair<int64_t, int64_t>(given[1].tv_sec, given[1].tv_nsec)))
        << "the stamp was taken before the hook ran";
    // Which file, its size and date; its change time moved as it lost its name.
    EXPECT_EQ(test::lastingPartOf(written), test::lastingPartOf(*atRename));
    EXPECT_NE(FileStamp::of(file), written);
}

// What a folder holds: each link with its target (one inside the folder
// written from "@"), each file with its bytes.
std::vector<std::pair<std::string, std::string>> contentsOf(const fs::path& folder)
{
    std::vector<std::pair<std::string, std::string>> found;
    for (const std::string& name : namesIn(folder)) {
        const fs::path entry = folder / name;
        if (fs::is_symlink(entry)) {
            const fs::path target = fs::read_symlink(entry);
            found.emplace_back(name, "-> " + (target.is_absolute() ? "@/" + target.lexically_relative(folder).string()
                                                                    : target.string()));
        } else {
            found.emplace_back(name, fs::is_directory(entry) ? "folder" : readFile(entry));
        }
    }
    return found;
}

// Links whose chain is too long for the kernel (every loop is) replace
// nothing and stay links; a chain the kernel follows, a dangling link
// included, is followed to the file it names. The kernel is asked about a
// twin of each case.
TEST_F(FileReplacement, LinksAreFollowedAsFarAsTheKernelFollowsThem)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // name, target
        std::string named;
    };
    const auto chain = [](int links) {
        std::vector<std::pair<std::string, std::string>> made;
        for (int i = 0; i < links; ++i)
            made.emplace_back("l" + std::to_string(i), i + 1 < links ? "l" + std::to_string(i + 1) : "end.wav");
        return made;
    };
    const Case cases[] = {
        {"a -> b -> a", {{"a", "b"}, {"b", "a"}}, "a"},
        {"a -> b -> c -> a", {{"a", "b"}, {"b", "c"}, {"c", "a"}}, "a"},
        {"a -> a", {{"a", "a"}}, "a"},
        {"a loop on the way to the file", {{"d", "e"}, {"e", "d"}}, "d/take.wav"},
        {"a loop through absolute targets", {{"a", "@/b"}, {"b", "@/a"}}, "a"},
        {"40 links in a row", chain(40), "l0"},
        {"41 links in a row", chain(41), "l0"},
        {"a dangling link", {{"a", "missing.wav"}}, "a"},
        {"a link to a link in a folder that is a link", {{"a", "sub/b"}, {"sub", "."}, {"b", "end.wav"}}, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto make = [&](const fs::path& in) {
            fs::create_directory(in);
            writeFile(in / "end.wav", "theirs");
            for (const auto& [link, target] : c.links)
                fs::create_symlink(target.starts_with("@") ? in.string() + target.substr(1) : target, in / link);
        };
        const fs::path kernel = folder() / "kernel", ours = folder() / "ours";
        make(kernel);
        make(ours);
        const int fd = ::open((kernel / c.named).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const bool kernelFollows = fd >= 0;
        if (fd >= 0) {
            EXPECT_EQ(::write(fd, "mine", 4), 4);
            ::close(fd);
        } else {
            EXPECT_EQ(errno, ELOOP);
        }

        try {
            writeFileGuarded(ours / c.named, "mine");
            EXPECT_TRUE(kernelFollows) << "the kernel refuses to follow these links";
        } catch (const std::exception& error) {
            EXPECT_FALSE(kernelFollows) << error.what();
            EXPECT_EQ(std::string(error.what()),
                "cannot replace " + (ours / c.named).string() + ": " + std::strerror(ELOOP));
        }
        // The links stay links, and only a file the kernel reaches is written.
        EXPECT_EQ(contentsOf(ours), contentsOf(kernel));
        fs::remove_all(kernel);
        fs::remove_all(ours);
    }
}

// What a write to path came to, as the kernel would say it: 0 when
// written, EACCES for a link not followed, else the error's code (-1 for an
// error that carries none). The message is checked against the path or link
// it must name.
int writeOutcome(const fs::path& path, const fs::path& refusedLink)
{
    try {
        writeFileGuarded(path, "mine");
        return 0;
    } catch (const ProtectedLinkError& error) {
        EXPECT_EQ(error.link(), refusedLink);
        EXPECT_EQ(std::string(error.what()),
            "cannot follow the link " + refusedLink.string() + ": " + std::strerror(EACCES));
        return EACCES;
    } catch (const std::system_error& error) {
        EXPECT_EQ(std::string(error.what()), "cannot replace " + path.string() + ": " + error.code().message());
        return error.code().value();
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
        return -1;
    }
}

// Another user's link in a sticky folder anybody may write in (as /tmp) is
// not followed unless it is the folder owner's: the kernel's rule where it
// protects such links, kept whatever fs.protected_symlinks says. The refusal
// names the link, however it was reached, and nothing is written. A slash
// closing the path leaves the link at its end, held to the rule, and asks
// for a folder: a file there is refused as the kernel refuses it ("Not a
// directory"), naming the path. The kernel, where its protection is on,
// agrees on every case.
TEST_F(FileReplacement, AnotherUsersLinkInASharedFolderIsNotFollowed)
{
    const uid_t folderOwner = test::firstOtherUser, linkOwner = test::secondOtherUser, saver = ::geteuid();
    struct Case {
        const char* name;
        mode_t folderMode;
        uid_t linkOwner;
        // The path saved to, the protected link in it (none: followed).
        const char* named;
        const char* refused;
    };
    const Case cases[] = {
        {"another user's link", 01777, linkOwner, "shared/out.wav", "shared/out.wav"},
        {"reached through the saver's own link", 01777, linkOwner, "mine.wav", "shared/out.wav"},
        {"a link to a folder on the way (the kernel holds only links at the end to the rule)", 01777, linkOwner,
            "shared/music/take.wav", nullptr},
        {"the saver's own link", 01777, saver, "shared/out.wav", nullptr},
        {"the folder owner's link", 01777, folderOwner, "shared/out.wav", nullptr},
        {"a sticky folder not everybody may write in", 01775, linkOwner, "shared/out.wav", nullptr},
        {"a folder everybody may write in, not sticky", 0777, linkOwner, "shared/out.wav", nullptr},
    };
    const fs::path take = folder() / "take.wav";
    const fs::path shared = folder() / "shared";
    for (const Case& c : cases) {
        for (const std::string closing : {"", "/"}) {
            SCOPED_TRACE(c.name + closing);
            writeFile(take, "precious");
            fs::remove_all(shared);
            if (!test::makeFolderOf(shared, folderOwner, c.folderMode))
                GTEST_SKIP() << test::needsChownToMakeOtherUsersLinks << ": " << std::strerror(errno);
            fs::create_symlink(take, shared / "out.wav");
            fs::create_directory_symlink(folder(), shared / "music");
            fs::create_symlink(shared / "out.wav", folder() / "mine.wav");
            ASSERT_TRUE(
                test::giveLink(shared / "out.wav", c.linkOwner) && test::giveLink(shared / "music", c.linkOwner));
            const fs::path named = folder() / (c.named + closing);
            const int expected = c.refused ? EACCES : closing.empty() ? 0 : ENOTDIR;
            if (const auto kernel = test::kernelOpenError(named)) {
                EXPECT_EQ(*kernel, expected) << std::strerror(*kernel);
            }

            const int outcome = writeOutcome(named, c.refused ? folder() / c.refused : fs::path());
            EXPECT_EQ(outcome, expected) << std::strerror(outcome);
            EXPECT_EQ(readFile(take), outcome == 0 ? "mine" : "precious");
            EXPECT_EQ(fs::read_symlink(shared / "out.wav"), take);
            EXPECT_EQ(fs::read_symlink(folder() / "mine.wav"), shared / "out.wav");
            EXPECT_EQ(namesIn(shared), (std::vector<std::string>{"music", "out.wav"}));
            EXPECT_EQ(namesIn(folder()), (std::vector<std::string>{"mine.wav", "shared", "take.wav"}));
            fs::remove(folder() / "mine.wav");
        }
    }
}

// In a sticky folder anybody may write in (as /tmp) the kernel lets only the
// file's owner, the folder's owner or root replace a file, even one that
// everybody may write: anybody else is refused before anything is written,
// with the folder's rule named. The kernel, asked to rename a file of the
// saver's over a twin, agrees on every case.
TEST_F(FileReplacement, AStickyFolderLetsOnlyTheOwnersReplaceAFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: only root gives files to other users and acts as them";
    // The saver, neither owner, and a group it and the file's owner are in.
    constexpr uid_t saverId = 47001;
    constexpr gid_t shared = 47003;
    const uid_t folderOwner = test::firstOtherUser, fileOwner = test::secondOtherUser;
    struct Case {
        const char* name;
        uid_t saver;
        bool refused;
    };
    const Case cases[] = {
        {"somebody else", saverId, true},
        {"the folder's owner", folderOwner, false},
        {"the file's owner", fileOwner, false},
        {"root", 0, false},
    };
    ASSERT_EQ(::chmod(folder().c_str(), 0755), 0);
    const fs::path drop = folder() / "drop";
    ASSERT_TRUE(test::makeFolderOf(drop, folderOwner, 01777)) << std::strerror(errno);
    const fs::path file = drop / "take.wav", twin = drop / "twin.wav";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::path& made : {file, twin}) {
            writeFile(made, "theirs");
            ASSERT_EQ(::chown(made.c_str(), fileOwner, shared), 0);
            ASSERT_EQ(::chmod(made.c_str(), 0666), 0);
        }
        const test::Saver saver {c.saver, c.saver == 0 ? 0 : shared, c.saver == 0 ? 0 : shared};
        bool written = false;
        ReplaceOptions options;
        options.hooks.beforeReplace = [&](const fs::path&) { written = true; };
        std::optional<std::string> error;
        int kernel = 0;
        {
            std::optional<test::ActingAs> acting;
            if (c.saver != 0)
                acting.emplace(saver);
            ASSERT_TRUE(!acting || acting->ok());
            const fs::path mine = drop / ("mine-" + std::to_string(c.saver));
            writeFile(mine, "mine");
            kernel = ::rename(mine.c_str(), twin.c_str()) == 0 ? 0 : errno;
            fs::remove(mine);
            try {
                writeFileGuarded(file, "mine", options);
            } catch (const std::runtime_error& e) {
                error = e.what();
            }
        }
        EXPECT_EQ(kernel, c.refused ? EPERM : 0) << std::strerror(kernel);
        if (c.refused) {
            EXPECT_EQ(error.value_or("(saved)"),
                "cannot replace " + file.string() + ": the folder " + drop.string()
                    + " lets only a file's owner replace it");
            EXPECT_FALSE(written) << "refused only once the file was written";
            EXPECT_EQ(readFile(file), "theirs");
        } else {
            EXPECT_EQ(error, std::nullopt);
            EXPECT_EQ(readFile(file), "mine");
        }
        fs::remove(twin);
        EXPECT_EQ(test::namesIn(drop), std::vector<std::string> {"take.wav"});
        fs::remove(file);
    }
}

} // namespace
} // namespace zorv::platform
