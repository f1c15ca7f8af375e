#include "platform/files/AccessAndOwnership.h"

#include "platform/files/FileDescriptor.h"
#include "platform/files/FileFailure.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/KeptRights.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <endian.h>
#include <fcntl.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zorv::platform {

namespace fs = std::filesystem;

namespace {

// The kernel keeps a file's POSIX ACLs as these two attributes, in the
// layout of linux/posix_acl_xattr.h; reading and writing them is all an ACL
// needs here.
constexpr const char* accessAclName = "system.posix_acl_access";
constexpr const char* defaultAclName = "system.posix_acl_default";

std::runtime_error refusal(const fs::path& target, const std::string& what, int error)
{
    return fileFailure(replaceFailureReason(target, what), error);
}

// No such attribute, or a file system that keeps none.
bool absent(int error)
{
    return error == ENODATA || error == EOPNOTSUPP;
}

// An attribute's value through get(buffer, size), a getxattr of some kind;
// nothing, with error set, when it cannot be read.
template <typename Get>
std::optional<std::string> attributeValue(const Get& get, int& error)
{
    for (;;) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0)
            break;
        std::string value(static_cast<size_t>(size), '\0');
        const ssize_t read = get(value.data(), value.size());
        if (read >= 0) {
            value.resize(static_cast<size_t>(read));
            return value;
        }
        if (errno != ERANGE) // ERANGE: it grew meanwhile; ask again
            break;
    }
    error = errno;
    return std::nullopt;
}

std::optional<std::string> attributeOf(const fs::path& file, const char* name, int& error)
{
    return attributeValue(
        [&](char* buffer, size_t size) { return ::getxattr(file.c_str(), name, buffer, size); }, error);
}

std::optional<std::string> attributeOf(int fd, const char* name, int& error)
{
    return attributeValue([&](char* buffer, size_t size) { return ::fgetxattr(fd, name, buffer, size); }, error);
}

// The names of a file's extended attributes, those this process may see.
std::vector<std::string> attributeNames(const fs::path& file, const fs::path& target)
{
    int error = 0;
    const std::optional<std::string> list = attributeValue(
        [&](char* buffer, size_t size) { return ::listxattr(file.c_str(), buffer, size); }, error);
    if (!list) {
        if (absent(error))
            return {};
        throw refusal(target, "cannot read its attributes", error);
    }
    std::vector<std::string> names;
    for (size_t at = 0; at < list->size();) {
        const size_t end = list->find('\0', at);
        names.emplace_back(*list, at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? list->size() : end + 1;
    }
    return names;
}

// Attributes that describe or vouch for the bytes of the file they are on,
// or grant a program privileges: wrong on new bytes, and their loss never
// lets anybody read or write more.
bool belongsToOldBytes(std::string_view name)
{
    return name == "security.capability" || name == "security.ima" || name == "security.evm";
}

std::optional<Acl> parsedAcl(const std::string& bytes)
{
    posix_acl_xattr_header header {};
    if (bytes.size() < sizeof header || (bytes.size() - sizeof header) % sizeof(posix_acl_xattr_entry) != 0)
        return std::nullopt;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (le32toh(header.a_version) != POSIX_ACL_XATTR_VERSION)
        return std::nullopt;
    Acl acl;
    for (size_t at = sizeof header; at < bytes.size(); at += sizeof(posix_acl_xattr_entry)) {
        posix_acl_xattr_entry entry {};
        std::memcpy(&entry, bytes.data() + at, sizeof entry);
        acl.push_back({le16toh(entry.e_tag), le16toh(entry.e_perm), le32toh(entry.e_id)});
    }
    return acl;
}

std::string aclBytes(const Acl& acl)
{
    const posix_acl_xattr_header header {htole32(POSIX_ACL_XATTR_VERSION)};
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    for (const AclEntry& entry : acl) {
        const posix_acl_xattr_entry stored {htole16(entry.tag), htole16(entry.rights), htole32(entry.id)};
        bytes.append(reinterpret_cast<const char*>(&stored), sizeof stored);
    }
    return bytes;
}

// The access ACL and mode of a file made with open(…, mode) in a folder whose
// default ACL is acl, as the kernel makes them: the owner's, the mask's (the
// owning group's without a mask) and others' rights of the default ACL, each
// limited by its part of mode, and the mode limited by them in turn. The
// umask plays no part.
mode_t madeUnder(Acl& acl, mode_t mode)
{
    AclEntry* groupClass = nullptr;
    for (AclEntry& entry : acl) {
        if (entry.tag == ACL_USER_OBJ) {
            entry.rights &= (mode >> 6) & 7;
            mode &= ~mode_t(S_IRWXU) | (mode_t(entry.rights) << 6);
        } else if (entry.tag == ACL_OTHER) {
            entry.rights &= mode & 7;
            mode &= ~mode_t(S_IRWXO) | entry.rights;
        } else if (entry.tag == ACL_MASK || (entry.tag == ACL_GROUP_OBJ && !groupClass)) {
            groupClass = &entry;
        }
    }
    if (groupClass) {
        groupClass->rights &= (mode >> 3) & 7;
        mode &= ~mode_t(S_IRWXG) | (mode_t(groupClass->rights) << 3);
    }
    return mode;
}

// A file's access ACL, or for a file without one the ACL its mode stands
// for: the entries the kernel checks a person's rights against.
Acl accessEntries(mode_t mode, const std::optional<std::string>& aclValue)
{
    std::optional<Acl> acl = aclValue ? parsedAcl(*aclValue) : std::nullopt;
    if (acl && !acl->empty())
        return *acl;
    return {{ACL_USER_OBJ, uint16_t((mode >> 6) & 7), 0}, {ACL_GROUP_OBJ, uint16_t((mode >> 3) & 7), 0},
        {ACL_OTHER, uint16_t(mode & 7), 0}};
}

// The process's umask, read without changing it: setting it to learn it
// would, for a moment, let files that other threads make take wider modes.
mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        unsigned value = 0;
        if (std::sscanf(line.c_str(), "Umask: %o", &value) == 1)
            return mode_t(value & 0777);
    }
    // A kernel that does not say: the common default.
    return 022;
}

// Whether the kernel lets this process give a file of its own the group:
// root, or a member.
bool mayTakeGroup(gid_t group)
{
    const Writer writer = currentWriter();
    return writer.uid == 0 || std::find(writer.groups.begin(), writer.groups.end(), group) != writer.groups.end();
}

// Gives the staged file the access ACL acl, or none: an ACL it took from its
// staging folder's default ACL must not outlive the staging. A file system
// that keeps no ACLs of its own has none to remove.
void setAcl(int fd, const std::optional<std::string>& acl, const fs::path& target)
{
    if (acl) {
        if (::fsetxattr(fd, accessAclName, acl->data(), acl->size(), 0) != 0)
            throw refusal(target, "cannot keep its ACL", errno);
    } else if (::fremovexattr(fd, accessAclName) != 0 && !absent(errno) && !keepsNoModes(errno)) {
        throw refusal(target, "cannot remove the ACL of its staged file", errno);
    }
}

// The mode last: it is what the file shows, whatever the steps before did
// to it (chown clears set-id bits). A file system that keeps no modes (FAT)
// refuses; the file is written all the same, as any program there writes
// it, with what the file system gives it.
void setMode(int fd, mode_t mode, const fs::path& target)
{
    if (::fchmod(fd, mode & 07777) != 0 && !keepsNoModes(errno))
        throw refusal(target, "cannot set its mode", errno);
}

// Every attribute of the replaced file the staged one lacks, while the
// staged file is still its writer's alone and writable. Those that describe
// the old bytes stay behind; any other that cannot be carried over stops the
// write, since it may limit who reads the file.
void carryAttributes(int fd, const fs::path& target)
{
    for (const std::string& name : attributeNames(target, target)) {
        if (name == accessAclName || belongsToOldBytes(name))
            continue;
        int error = 0;
        const std::optional<std::string> value = attributeOf(target, name.c_str(), error);
        if (!value) {
            if (error == ENODATA) // removed meanwhile
                continue;
            throw refusal(target, "cannot read its attribute " + name, error);
        }
        if (attributeOf(fd, name.c_str(), error) == value)
            continue;
        if (::fsetxattr(fd, name.c_str(), value->data(), value->size(), 0) != 0)
            throw refusal(target, "cannot keep its attribute " + name, errno);
    }
}

// Refuses a file whose owner or group cannot stay when what it would
// become, after, changes what anybody may do with it (see lostRights).
void refuseLostRights(const struct stat& old, const std::optional<std::string>& aclValue, Ownership after,
    const fs::path& target, const std::optional<std::string>& howGroupIsLost = std::nullopt)
{
    const Ownership before {old.st_uid, old.st_gid};
    const auto why = lostRights(accessEntries(old.st_mode, aclValue), before, after, currentWriter());
    if (!why)
        return;
    // Where the group goes for a cause of its own, that cause is what the person can act on.
    if (howGroupIsLost && after.group != old.st_gid)
        throw LostRightsError(target, "cannot keep its group " + groupName(old.st_gid) + ", " + *howGroupIsLost);
    throw LostRightsError(target, *why);
}

// Gives the file open as fd, made by the writer, the owner and group of old
// where the process may (as root; a group only where the writer is in it)
// and answers what it has then: the writer's, or on a file system that keeps
// no owners its own, and the group its folder gave it where old's cannot be
// given.
Ownership takeOwnership(int fd, const struct stat& old, const fs::path& target)
{
    struct stat made {};
    if (::fstat(fd, &made) != 0)
        throw refusal(target, "cannot read its staged file", errno);
    if (made.st_uid != old.st_uid && ::fchown(fd, old.st_uid, old.st_gid) == 0)
        return {old.st_uid, old.st_gid};
    if (made.st_gid != old.st_gid && ::fchown(fd, uid_t(-1), old.st_gid) != 0)
        return {made.st_uid, made.st_gid};
    return {made.st_uid, old.st_gid};
}

// The owner and group where the process may set them. Another person's file
// that cannot stay theirs becomes the writer's, and a group the writer
// cannot give it stays the group the staged file has (the writer's, or its
// folder's): that stops the write unless everybody keeps what they may do
// with it.
void carryOwnership(int fd, const struct stat& old, const std::optional<std::string>& aclValue, const fs::path& target)
{
    refuseLostRights(old, aclValue, takeOwnership(fd, old, target), target);
}

void carryFrom(int fd, const struct stat& old, const fs::path& target)
{
    int error = 0;
    const std::optional<std::string> acl = attributeOf(target, accessAclName, error);
    if (!acl && !absent(error))
        throw refusal(target, "cannot read its ACL", error);
    carryAttributes(fd, target);
    carryOwnership(fd, old, acl, target);
    setAcl(fd, acl, target);
    setMode(fd, old.st_mode, target);
}

// Why a folder made in folder to write a file in needs its mode changed
// before its owner may write in it, or nothing: the owner's entry of the
// folder's default ACL, else the umask, withholds some of rwx.
std::optional<std::string> whyStagingNeedsModeChange(const fs::path& folder)
{
    int error = 0;
    const std::optional<std::string> defaults = attributeOf(folder, defaultAclName, error);
    const std::optional<Acl> acl = defaults ? parsedAcl(*defaults) : std::nullopt;
    if (acl && !acl->empty())
        return rightsOf(*acl, ACL_USER_OBJ) == 7 ? std::nullopt : std::optional<std::string>("the folder's default ACL");
    if (const mode_t mask = currentUmask(); mask & S_IRWXU) {
        char text[16];
        std::snprintf(text, sizeof text, "%04o", unsigned(mask & 0777));
        return "the umask " + std::string(text);
    }
    return std::nullopt;
}

// Why this writer's staged file will not have the group of folder (stat as
// in) although the folder is set-group-ID: the writer is outside that group
// and its staging folder loses the bit when its mode is made right. Says
// how, after "…its group G, ".
std::optional<std::string> whyFolderGroupIsLost(const fs::path& folder, const struct stat& in)
{
    if (!(in.st_mode & S_ISGID) || mayTakeGroup(in.st_gid))
        return std::nullopt;
    const std::optional<std::string> cause = whyStagingNeedsModeChange(folder);
    if (!cause)
        return std::nullopt;
    return "as someone outside " + groupName(in.st_gid) + ": " + *cause
        + " leaves the folder it is written in without its owner's rights, and giving them took that folder's "
          "set-group-ID bit";
}

// The group a file made in a set-group-ID folder gets: the folder's, which
// the staged file has already from its staging folder, unless that folder
// lost the bit (see docs/ARCHITECTURE.md, "Replacing a file and keeping its
// rights"): the write then stops, saying so, unless the file system keeps
// no groups.
void takeFolderGroup(int fd, const fs::path& folder, const fs::path& target)
{
    struct stat in {}, staged {};
    if (::stat(folder.c_str(), &in) != 0 || !(in.st_mode & S_ISGID) || ::fstat(fd, &staged) != 0
        || staged.st_gid == in.st_gid)
        return;
    if (::fchown(fd, uid_t(-1), in.st_gid) == 0)
        return;
    const int error = errno;
    if (keepsNoModes(error, in.st_gid))
        return;
    std::string what = "cannot give it the group " + groupName(in.st_gid) + " of its folder";
    if (const auto how = error == EPERM ? whyFolderGroupIsLost(folder, in) : std::nullopt)
        what += ", " + *how;
    throw refusal(target, what, error);
}

// What open(…, 0666) gives a file made in target's folder.
void makeNew(int fd, const fs::path& target)
{
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    takeFolderGroup(fd, folder, target);
    int error = 0;
    const std::optional<std::string> defaults = attributeOf(folder, defaultAclName, error);
    if (!defaults && !absent(error)) {
        if (folderIsGone(target))
            throw folderGoneFailure(target);
        throw refusal(target, "cannot read the default ACL of its folder", error);
    }
    std::optional<Acl> acl = defaults ? parsedAcl(*defaults) : std::nullopt;
    if (!acl || acl->empty()) {
        setAcl(fd, std::nullopt, target);
        setMode(fd, 0666 & ~currentUmask(), target);
        return;
    }
    const mode_t mode = madeUnder(*acl, 0666);
    setAcl(fd, aclBytes(*acl), target);
    setMode(fd, mode, target);
}

} // namespace

void refuseLostRightsBeforeWriting(const fs::path& target)
{
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode))
        return;
    // The writer's own file of a group it is in keeps both as they are.
    if (old.st_uid == ::geteuid() && mayTakeGroup(old.st_gid))
        return;
    int error = 0;
    const std::optional<std::string> acl = attributeOf(target, accessAclName, error);
    // An ACL that cannot be read stops the write where it is carried over.
    if (!acl && !absent(error))
        return;
    // A nameless file in the folder, gone when closed, is what the staged
    // one will be. Where the file system makes none (FAT through FUSE),
    // the check waits for the staged file.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const FileDescriptor probe(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!probe.isOpen())
        return;
    // Where the staging folder will lose the folder's set-group-ID bit, the
    // staged file starts in the writer's own group, not the folder's.
    struct stat in {};
    const std::optional<std::string> groupLost
        = ::stat(folder.c_str(), &in) == 0 ? whyFolderGroupIsLost(folder, in) : std::nullopt;
    if (groupLost && ::fchown(probe.get(), uid_t(-1), ::getegid()) != 0)
        return;
    refuseLostRights(old, acl, takeOwnership(probe.get(), old, target), target, groupLost);
}

bool keepsNoModes(int error, std::optional<gid_t> group)
{
    if (error == ENOSYS || error == EOPNOTSUPP)
        return true;
    return error == EPERM && (!group || mayTakeGroup(*group));
}

void carryAccessAndOwnership(int fd, const fs::path& target)
{
    // Private and writable by its writer alone while it takes the rest,
    // whatever mode the step that made it gave it.
    setMode(fd, 0600, target);
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        carryFrom(fd, old, target);
    else
        makeNew(fd, target);
}

} // namespace zorv::platform
