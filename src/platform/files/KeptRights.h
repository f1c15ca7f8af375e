#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// What each person may do with a file, worked out from its access entries as
// the kernel works it out, and whether a new owner or group would change it
// for anybody.
namespace zorv::platform {

// One entry of a POSIX access ACL (tags and rights of linux/posix_acl.h).
struct AclEntry {
    uint16_t tag = 0;
    uint16_t rights = 0;
    uint32_t id = 0;
};
using Acl = std::vector<AclEntry>;

// The rights of acl's first entry with tag (the mask: all when there is none).
unsigned rightsOf(const Acl& acl, uint16_t tag);

// Who a file belongs to.
struct Ownership {
    uid_t owner = 0;
    gid_t group = 0;
};

// The calling thread's user: its id and every group it is in (its own and
// the supplementary ones), as the kernel judges its opens.
struct Writer {
    uid_t uid = 0;
    std::vector<gid_t> groups;
};
Writer currentWriter();

// Whether the calling thread holds capability (CAP_CHOWN, CAP_FOWNER, …) in
// its effective set.
bool holdsCapability(int capability);

// A group's name, or its number where it has none.
std::string groupName(gid_t gid);

// A user's name, or their number where they have none.
std::string userName(uid_t uid);

// Why a file with access entries acl, which belongs to before, may not
// become after's, with the writer taking its place as owner where
// after.owner is the writer: what could not be kept, and the first rights
// anybody would gain or lose, each in words ("cannot keep its owner alice,
// and making it yours would leave you unable to write it and let alice write
// it"). Nothing when every person keeps exactly what they may do: the former
// owner judged with every group their account gives them, the writer with
// its own, the members of the file's former and new group in any of the
// groups the entries name, everybody else. The writer's new right to change
// the file's mode is not counted, nor anything of root, who may open any
// file.
std::optional<std::string> lostRights(const Acl& acl, Ownership before, Ownership after, const Writer& writer);

} // namespace zorv::platform
