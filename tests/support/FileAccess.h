#pragma once

// Who may read a file, seen from outside: the system's own tools (getfacl,
// getfattr, touch) run on it, and an ordinary user to save as.

#include "support/ToolRun.h"

#include <grp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zorv::test {

// What a program prints on its standard output, when it ends with status 0;
// nothing when it cannot be run or fails. Its errors go to ours.
inline std::optional<std::string> outputOf(const std::vector<std::string>& arguments)
{
    const ToolRun run = runTool(arguments);
    std::cerr << run.errors;
    if (run.status != 0)
        return std::nullopt;
    return run.out;
}

// The file's ACL as getfacl prints it (numeric ids, without the header
// naming the file and its owner); a file without one shows its mode so.
inline std::string aclOf(const std::filesystem::path& file)
{
    return outputOf({"getfacl", "-c", "-n", "-p", "--", file.string()}).value_or("(getfacl failed)");
}

// The file's user.* attributes as getfattr dumps them.
inline std::string attributesOf(const std::filesystem::path& file)
{
    return outputOf({"getfattr", "-d", "--absolute-names", "--", file.string()}).value_or("(getfattr failed)");
}

// Why ACLs and user attributes cannot be tried in folder (the tools are
// missing, or its file system keeps neither); nothing when they can.
inline std::optional<std::string> whyNoAcls(const std::filesystem::path& folder)
{
    const std::filesystem::path probe = folder / ".acl-probe";
    if (!outputOf({"touch", probe.string()}))
        return "cannot make a file in " + folder.string();
    std::optional<std::string> why;
    if (!outputOf({"setfacl", "-m", "u:" + std::to_string(::geteuid()) + ":r", probe.string()}))
        why = "no ACLs here (setfacl missing, or the file system of " + folder.string() + " keeps none)";
    else if (!outputOf({"setfattr", "-n", "user.probe", "-v", "1", probe.string()}))
        why = "no user attributes here (setfattr missing, or the file system of " + folder.string() + " keeps none)";
    else if (!outputOf({"getfacl", "-c", probe.string()}) || !outputOf({"getfattr", "-d", probe.string()}))
        why = "getfacl or getfattr is missing";
    std::filesystem::remove(probe);
    return why;
}

// Who a save runs as: a user, its primary group and one more group it
// belongs to (the primary one again when it has no other).
struct Saver {
    uid_t uid = 0;
    gid_t primary = 0;
    gid_t member = 0;
};

// Makes the calling thread, and only it, act as an ordinary user: a user id
// with its groups and without root's capabilities (the process stays root
// on every other thread, and this one becomes root again at the end). Only
// root can; for another user, ok() tells whether it already is the saver.
class ActingAs {
public:
    explicit ActingAs(const Saver& saver)
    {
        if (::geteuid() != 0) {
            ok_ = saver.uid == ::geteuid();
            return;
        }
        // Raw system calls: the C library's wrappers would change every thread.
        saved_.resize(size_t(std::max(::getgroups(0, nullptr), 0)));
        saved_.resize(size_t(std::max(::getgroups(int(saved_.size()), saved_.data()), 0)));
        const gid_t groups[] = {saver.primary, saver.member};
        switched_ = true;
        ok_ = ::syscall(SYS_setgroups, 2, groups) == 0 && ::syscall(SYS_setresgid, saver.primary, saver.primary, 0) == 0
            && ::syscall(SYS_setresuid, saver.uid, saver.uid, 0) == 0;
    }
    ~ActingAs()
    {
        if (!switched_)
            return;
        ::syscall(SYS_setresuid, 0, 0, 0);
        ::syscall(SYS_setresgid, 0, 0, 0);
        ::syscall(SYS_setgroups, saved_.size(), saved_.data());
        // Changing ids marked the process as not to be dumped or traced.
        ::prctl(PR_SET_DUMPABLE, 1);
    }
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;

    bool ok() const { return ok_; }

private:
    std::vector<gid_t> saved_;
    bool switched_ = false;
    bool ok_ = false;
};

// An ordinary user to save as: as root, made-up ids (the kernel needs no
// entry in /etc/passwd); otherwise this very user, with the first group it
// belongs to besides its own as member, or its own when it has no other.
inline Saver ordinarySaver()
{
    if (::geteuid() == 0)
        return Saver{47001, 47002, 47003};
    std::vector<gid_t> groups(size_t(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(size_t(std::max(::getgroups(int(groups.size()), groups.data()), 0)));
    for (const gid_t group : groups)
        if (group != ::getegid())
            return Saver{::geteuid(), ::getegid(), group};
    return Saver{::geteuid(), ::getegid(), ::getegid()};
}

// What person may open file for, as the kernel answers: "r" reading, "w"
// writing, "-" where refused.
inline std::string opensFor(const Saver& person, const std::filesystem::path& file)
{
    const ActingAs acting(person);
    if (!acting.ok())
        return "cannot act as " + std::to_string(person.uid);
    std::string rights;
    for (const auto& [flags, letter] : {std::pair{O_RDONLY, 'r'}, std::pair{O_WRONLY, 'w'}}) {
        const int fd = ::open(file.c_str(), flags | O_CLOEXEC);
        rights += fd >= 0 ? letter : '-';
        if (fd >= 0)
            ::close(fd);
    }
    return rights;
}

} // namespace zorv::test
