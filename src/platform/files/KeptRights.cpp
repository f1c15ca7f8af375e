#include "platform/files/KeptRights.h"

#include "platform/text/WordList.h"

#include <algorithm>
#include <utility>

#include <grp.h>
#include <linux/capability.h>
#include <linux/posix_acl.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zorv::platform {

unsigned rightsOf(const Acl& acl, uint16_t tag)
{
    for (const AclEntry& entry : acl)
        if (entry.tag == tag)
            return entry.rights;
    return tag == ACL_MASK ? 7 : 0;
}

namespace {

bool inGroups(const std::vector<gid_t>& groups, gid_t group)
{
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// The rights the file's mode gives its group class: the mask's, or the
// owning group's where there is no mask.
unsigned groupClassRights(const Acl& acl)
{
    const bool masked = std::any_of(acl.begin(), acl.end(), [](const AclEntry& e) { return e.tag == ACL_MASK; });
    return rightsOf(acl, masked ? ACL_MASK : ACL_GROUP_OBJ);
}

// Whether a person (uid, in groups) may do all of want at once with a file
// of that ownership that has acl, checked as the kernel checks it: the
// owner's entry, else their own named entry, else any entry of a group they
// are in (one entry must grant it all), else others'. Where the group class
// has no rights at all the kernel reads no entry beyond the mode's own
// (owner, owning group, others): named entries then count for nothing.
bool grants(const Acl& acl, Ownership file, uid_t uid, const std::vector<gid_t>& groups, unsigned want)
{
    const auto has = [&](unsigned rights) { return (rights & want) == want; };
    const unsigned mask = rightsOf(acl, ACL_MASK);
    if (uid == file.owner)
        return has(rightsOf(acl, ACL_USER_OBJ));
    if (groupClassRights(acl) == 0)
        return has(inGroups(groups, file.group) ? 0 : rightsOf(acl, ACL_OTHER));
    for (const AclEntry& entry : acl)
        if (entry.tag == ACL_USER && entry.id == uid)
            return has(entry.rights & mask);
    bool inAGroup = false;
    for (const AclEntry& entry : acl) {
        const bool owning = entry.tag == ACL_GROUP_OBJ;
        if ((owning || entry.tag == ACL_GROUP) && inGroups(groups, owning ? file.group : gid_t(entry.id))) {
            inAGroup = true;
            if (has(entry.rights & mask))
                return true;
        }
    }
    return !inAGroup && has(rightsOf(acl, ACL_OTHER));
}

// Everything a person may do with the file: bit w is set where they may do
// all of the rights w (4 read, 2 write, 1 run) at once. Rights granted by
// separate group entries can be had one by one but not together.
unsigned abilities(const Acl& acl, Ownership file, uid_t uid, const std::vector<gid_t>& groups)
{
    unsigned all = 0;
    for (unsigned want = 1; want < 8; ++want)
        if (grants(acl, file, uid, groups, want))
            all |= 1u << want;
    return all;
}

// The rights among abilities that may be had one at a time.
unsigned singleRights(unsigned abilities)
{
    unsigned rights = 0;
    for (const unsigned right : {4u, 2u, 1u})
        if (abilities & (1u << right))
            rights |= right;
    return rights;
}

std::string rightsInWords(unsigned rights, const std::string& last)
{
    std::vector<std::string> words;
    for (const auto& [right, word] : {std::pair{4u, "read"}, std::pair{2u, "write"}, std::pair{1u, "run"}})
        if (rights & right)
            words.emplace_back(word);
    return listed(words, last);
}

// Adds to clauses what who would gain and lose going from one set of
// abilities to the other: "let alice write it", "leave you unable to write
// it".
void describeChange(std::vector<std::string>& clauses, const std::string& who, unsigned before, unsigned after)
{
    if (before == after)
        return;
    const unsigned gained = singleRights(after) & ~singleRights(before);
    const unsigned lost = singleRights(before) & ~singleRights(after);
    if (gained)
        clauses.push_back("let " + who + " " + rightsInWords(gained, " and ") + " it");
    if (lost)
        clauses.push_back("leave " + who + " unable to " + rightsInWords(lost, " or ") + " it");
    if (gained || lost)
        return;
    // Only what may be done at once changed: name the first such set.
    for (unsigned want = 3; want < 8; ++want) {
        const unsigned bit = 1u << want;
        if ((before ^ after) & bit) {
            clauses.push_back((after & bit ? "let " + who + " " : "leave " + who + " unable to ")
                + rightsInWords(want, " and ") + " it at once");
            return;
        }
    }
}

// A user's name and the groups a login gives them; no groups for an id
// without an account.
struct Account {
    std::string name;
    std::vector<gid_t> groups;
};

Account accountOf(uid_t uid)
{
    std::vector<char> buffer(4096);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {std::to_string(uid), {}};
    std::vector<gid_t> groups(64);
    for (int count = int(groups.size());;) {
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) >= 0) {
            groups.resize(size_t(count));
            break;
        }
        groups.resize(size_t(std::max(count, int(groups.size()) * 2)));
        count = int(groups.size());
    }
    return {found->pw_name, groups};
}

// Somebody with no entry of their own: an id no ACL entry names
// (ACL_UNDEFINED_ID) and no file's owner.
constexpr uid_t anybodyElse = uid_t(-1);

// What the members of the file's former and new group would gain or lose:
// those in no group the entries name, and those in one besides (a person in
// several named groups is covered by these: one entry must grant all).
void describeGroups(std::vector<std::string>& clauses, const Acl& acl, Ownership before, Ownership after)
{
    const auto members = [&](const std::vector<gid_t>& groups, const std::string& who) {
        describeChange(clauses, who, abilities(acl, before, anybodyElse, groups),
            abilities(acl, after, anybodyElse, groups));
    };
    const std::string former = groupName(before.group), next = groupName(after.group);
    members({before.group}, "the members of " + former);
    members({after.group}, "the members of " + next);
    for (const AclEntry& entry : acl) {
        if (entry.tag != ACL_GROUP || entry.id == before.group || entry.id == after.group)
            continue;
        const std::string named = groupName(entry.id);
        members({before.group, entry.id}, "the members of both " + former + " and " + named);
        members({after.group, entry.id}, "the members of both " + next + " and " + named);
    }
}

} // namespace

Writer currentWriter()
{
    Writer writer {::geteuid(), {::getegid()}};
    std::vector<gid_t> more(size_t(std::max(::getgroups(0, nullptr), 0)));
    more.resize(size_t(std::max(::getgroups(int(more.size()), more.data()), 0)));
    writer.groups.insert(writer.groups.end(), more.begin(), more.end());
    return writer;
}

bool holdsCapability(int capability)
{
    // The system call itself: it answers for the calling thread.
    __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    return (data[capability / 32].effective >> (capability % 32)) & 1;
}

std::string groupName(gid_t gid)
{
    std::vector<char> buffer(4096);
    group entry {};
    group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->gr_name;
    return std::to_string(gid);
}

std::string userName(uid_t uid)
{
    return accountOf(uid).name;
}

std::optional<std::string> lostRights(const Acl& acl, Ownership before, Ownership after, const Writer& writer)
{
    std::vector<std::string> clauses;
    const bool ownerLost = after.owner != before.owner, groupLost = after.group != before.group;
    const Account former = ownerLost ? accountOf(before.owner) : Account {};
    if (ownerLost) {
        describeChange(clauses, "you", abilities(acl, before, writer.uid, writer.groups),
            abilities(acl, after, writer.uid, writer.groups));
        // Root opens any file, whoever owns it.
        if (before.owner != 0)
            describeChange(clauses, former.name, abilities(acl, before, before.owner, former.groups),
                abilities(acl, after, before.owner, former.groups));
    }
    if (groupLost)
        describeGroups(clauses, acl, before, after);
    if (clauses.empty())
        return std::nullopt;
    const std::string group = groupName(before.group), next = groupName(after.group);
    const std::string change = !groupLost ? "cannot keep its owner " + former.name + ", and making it yours"
        : !ownerLost ? "cannot keep its group " + group + ", and giving it the group " + next
                     : "cannot keep its owner " + former.name + " and its group " + group
                + ", and making it yours in the group " + next;
    return change + " would " + listed(clauses, " and ");
}

} // namespace zorv::platform
