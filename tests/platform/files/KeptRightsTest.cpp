// A save by somebody who cannot keep the file's owner or group (a colleague
// in a shared group, or in a shared folder) goes ahead only where every
// person may afterwards do with the file exactly what they could before;
// elsewhere it is refused before anything is written, saying what could not
// be kept. Saved by ordinary users as root makes them; the kernel, asked as
// each person, is the judge. The rule itself is tried on the same cases by
// any user.
#include "platform/files/AtomicFile.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/KeptRights.h"
#include "support/FileAccess.h"
#include "support/InChildProcess.h"
#include "support/TempFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <grp.h>
#include <linux/posix_acl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv::platform {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

// The former owner: a user with an account, so that the groups it is in
// are known (its own one, NOGROUP below).
constexpr uid_t nobody = 65534;
// The saver, in its own group and, per case, one more.
constexpr uid_t saverId = 47001;
constexpr gid_t saversOwn = 47002;
constexpr gid_t shared = 47003; // a group the saver is in, nobody not
constexpr gid_t banned = 47013; // a group the saver is not in
constexpr gid_t interns = 47036; // a group only a named ACL entry speaks of
// Stands for nobody's own group in the cases below.
constexpr gid_t nogroup = gid_t(-2);

struct Ids {
    std::string nobodyName, nogroupName;
    gid_t nogroup = 0;
};

// This machine's names and ids for nobody; nothing where it has no account.
std::optional<Ids> machineIds()
{
    const passwd* account = ::getpwuid(nobody);
    if (!account)
        return std::nullopt;
    Ids ids;
    ids.nobodyName = account->pw_name;
    ids.nogroup = account->pw_gid;
    const group* entry = ::getgrgid(ids.nogroup);
    ids.nogroupName = entry ? entry->gr_name : std::to_string(ids.nogroup);
    return ids;
}

constexpr const char* noAccountForNobody =
    "no account for uid 65534: the former owner's groups come from its account";

// Puts the names and ids of this machine in text: NOBODY, NOGROUP (a name),
// NOGROUP_ID.
std::string filledIn(std::string text, const Ids& ids)
{
    const std::pair<std::string, std::string> marks[] = {
        {"NOGROUP_ID", std::to_string(ids.nogroup)}, {"NOGROUP", ids.nogroupName}, {"NOBODY", ids.nobodyName}};
    for (const auto& [mark, value] : marks) {
        for (size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, mark.size(), value);
    }
    return text;
}

// A group as the machine spells it (nogroup: nobody's own).
gid_t onThisMachine(gid_t group, const Ids& ids)
{
    return group == nogroup ? ids.nogroup : group;
}

class KeptRights : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root: only root gives files to other users and acts as them";
        const std::optional<Ids> found = machineIds();
        if (!found)
            GTEST_SKIP() << noAccountForNobody;
        ids = *found;
    }
    fs::path folder() const { return dir.path().toStdString(); }
    gid_t real(gid_t group) const { return onThisMachine(group, ids); }

    // What each person may open the file for, as the kernel answers them.
    std::string opens(const fs::path& file, const test::Saver& saver) const
    {
        const test::Saver people[] = {saver, {nobody, ids.nogroup, ids.nogroup}, {47030, banned, banned},
            {47031, saversOwn, saversOwn}, {47032, saversOwn, interns}, {47033, banned, interns},
            {47034, shared, shared}, {47035, ids.nogroup, ids.nogroup}, {47037, 47038, 47038}};
        std::string all;
        for (const test::Saver& person : people)
            all += std::to_string(person.uid) + ":" + test::opensFor(person, file) + " ";
        return all;
    }

    QTemporaryDir dir;
    Ids ids;
};

struct RightsCase {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    const char* acl; // setfacl -m entries, "" for none
    gid_t saverAlsoIn;
    const char* refusal; // after "cannot replace FILE: "; nullptr where saved
};

const RightsCase kRightsCases[] = {
    {"a member of the group saves the owner's 0460 file", nobody, nogroup, 0460, "", nogroup,
        "cannot keep its owner NOBODY, and making it yours would leave you unable to write it and let NOBODY write "
        "it"},
    {"a member of the group saves the owner's 0464 file", nobody, nogroup, 0464, "", nogroup,
        "cannot keep its owner NOBODY, and making it yours would leave you unable to write it and let NOBODY write "
        "it"},
    {"somebody outside the group saves a 0406 file", nobody, nogroup, 0406, "", shared,
        "cannot keep its owner NOBODY and its group NOGROUP, and making it yours in the group 47002 would leave you "
        "unable to write it, let NOBODY write it, let the members of NOGROUP read and write it and leave the members "
        "of 47002 unable to read or write it"},
    {"a member saves root's 0460 file", 0, shared, 0460, "", shared,
        "cannot keep its owner root, and making it yours would leave you unable to write it"},
    {"somebody outside the group saves a 0446 file", nobody, banned, 0446, "", shared,
        "cannot keep its owner NOBODY and its group 47013, and making it yours in the group 47002 would leave you "
        "unable to write it, let NOBODY write it, let the members of 47013 write it and leave the members of 47002 "
        "unable to write it"},
    {"the saver's own 0646 file in a group it is not in", saverId, banned, 0646, "", shared,
        "cannot keep its group 47013, and giving it the group 47002 would let the members of 47013 write it and "
        "leave the members of 47002 unable to write it"},
    {"a named group's entry holds fewer rights than the group's", saverId, banned, 0644, "g:47036:-", shared,
        "cannot keep its group 47013, and giving it the group 47002 would leave the members of both 47013 and 47036 "
        "unable to read it and let the members of both 47002 and 47036 read it"},
    {"a named entry shuts the former owner's own group out", nobody, shared, 0666, "g:NOGROUP_ID:-", shared,
        "cannot keep its owner NOBODY, and making it yours would leave NOBODY unable to read or write it"},
    {"named entries behind a mask that gives nothing count for nothing", nobody, banned, 0006,
        "u:65534:-,u:47001:-,m::-", shared,
        "cannot keep its owner NOBODY and its group 47013, and making it yours in the group 47002 would leave you "
        "unable to read or write it, let NOBODY read and write it, let the members of 47013 read and write it and "
        "leave the members of 47002 unable to read or write it"},
    {"the mask limits the saver's own named entry", nobody, banned, 0220, "u:47001:rw,m::w", shared,
        "cannot keep its owner NOBODY and its group 47013, and making it yours in the group 47002 would leave NOBODY "
        "unable to write it, leave the members of 47013 unable to write it and let the members of 47002 write it"},
    {"a 0660 file of a group both are in", nobody, nogroup, 0660, "", nogroup, nullptr},
    {"a 0664 file of a group both are in", nobody, nogroup, 0664, "", nogroup, nullptr},
    {"a 0666 file", nobody, shared, 0666, "", shared, nullptr},
    {"root's 0660 file", 0, shared, 0660, "", shared, nullptr},
    {"a named entry gives the former owner's own group what it had", nobody, shared, 0666, "g:NOGROUP_ID:rw", shared, nullptr},
    {"the mask limits the former owner's named entry to what it had", nobody, shared, 0220, "u:65534:rw,m::w", shared,
        nullptr},
};

// Each case is tried on the file and, as the kernel sees it, on a twin that
// already has what the save would give it (the saver's, in the file's group
// where the saver is in it, else in the saver's own): the save goes ahead
// exactly where nobody's opens differ on the twin. A refusal comes before
// the file is written and names what could not be kept.
TEST_F(KeptRights, AFileThatCannotStayItsOwnersIsSavedOnlyWhereNobodysRightsChange)
{
    ASSERT_EQ(::chmod(folder().c_str(), 0777), 0) << "the saver makes its temporaries here, others pass through";
    const std::optional<std::string> noAcls = test::whyNoAcls(folder());
    const fs::path file = folder() / "take.wav", twin = folder() / "twin.wav";
    for (const RightsCase& c : kRightsCases) {
        SCOPED_TRACE(c.name);
        if (*c.acl && noAcls) {
            ADD_FAILURE() << *noAcls;
            continue;
        }
        const test::Saver saver {saverId, saversOwn, real(c.saverAlsoIn)};
        fs::remove(file);
        fs::remove(twin);
        writeFile(file, "theirs");
        ASSERT_EQ(::chown(file.c_str(), c.owner, real(c.group)), 0) << std::strerror(errno);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        if (*c.acl) {
            ASSERT_TRUE(test::outputOf({"setfacl", "-m", filledIn(c.acl, ids), file.string()}));
        }
        ASSERT_TRUE(test::outputOf({"cp", "-a", file.string(), twin.string()}));
        const bool keepsGroup = real(c.group) == saver.member || real(c.group) == saver.primary;
        ASSERT_EQ(::chown(twin.c_str(), saverId, keepsGroup ? real(c.group) : saversOwn), 0);
        const std::string before = opens(file, saver);
        const bool kernelKeepsRights = opens(twin, saver) == before;
        fs::remove(twin);
        const std::string acl = test::aclOf(file);

        bool written = false;
        ReplaceOptions options;
        options.hooks.beforeReplace = [&](const fs::path&) { written = true; };
        std::optional<std::string> error;
        {
            const test::ActingAs acting(saver);
            ASSERT_TRUE(acting.ok());
            try {
                writeFileGuarded(file, "mine", options);
            } catch (const std::runtime_error& e) {
                error = e.what();
            }
        }

        EXPECT_EQ(kernelKeepsRights, c.refusal == nullptr) << "the case itself is wrong";
        EXPECT_EQ(opens(file, saver), before);
        EXPECT_EQ(test::aclOf(file), acl);
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        if (c.refusal) {
            EXPECT_EQ(error.value_or("(saved)"), "cannot replace " + file.string() + ": " + filledIn(c.refusal, ids));
            EXPECT_FALSE(written) << "refused only once the file was written";
            EXPECT_EQ(readFile(file), "theirs");
            EXPECT_EQ(after.st_uid, c.owner);
            EXPECT_EQ(after.st_gid, real(c.group));
        } else {
            EXPECT_EQ(error, std::nullopt);
            EXPECT_EQ(readFile(file), "mine");
            EXPECT_EQ(after.st_uid, saverId);
        }
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(test::namesIn(folder()), std::vector<std::string> {"take.wav"});
    }
}

// The access entries a case's file has once chmod gave it its mode and
// setfacl -m its entries: the mode's, the case's entries over them and, where
// there are named entries or a mask, the mask, which the mode shows in its
// group bits (the table's modes are those the files end with).
Acl entriesOf(const RightsCase& c, const Ids& ids)
{
    const auto bits = [&](int shift) { return uint16_t((c.mode >> shift) & 7); };
    // (tag, id) in the kernel's order.
    std::map<std::pair<uint16_t, uint32_t>, uint16_t> entries = {
        {{ACL_USER_OBJ, 0}, bits(6)}, {{ACL_GROUP_OBJ, 0}, bits(3)}, {{ACL_OTHER, 0}, bits(0)}};
    std::istringstream list(filledIn(c.acl, ids));
    for (std::string entry; std::getline(list, entry, ',');) {
        // "u:65534:rw", "m::-"
        const size_t first = entry.find(':'), second = entry.find(':', first + 1);
        const char tag = entry[0];
        const std::string id = entry.substr(first + 1, second - first - 1);
        uint16_t rights = 0;
        for (const char right : entry.substr(second + 1))
            rights |= right == 'r' ? 4 : right == 'w' ? 2 : right == 'x' ? 1 : 0;
        const uint16_t kind = tag == 'u' ? (id.empty() ? ACL_USER_OBJ : ACL_USER)
            : tag == 'g'                 ? (id.empty() ? ACL_GROUP_OBJ : ACL_GROUP)
            : tag == 'm'                 ? ACL_MASK
                                         : ACL_OTHER;
        entries[{kind, id.empty() ? 0 : uint32_t(std::stoul(id))}] = rights;
    }
    if (entries.size() > 3)
        entries.try_emplace({ACL_MASK, 0}, bits(3));
    Acl acl;
    for (const auto& [key, rights] : entries)
        acl.push_back({key.first, rights, key.second});
    return acl;
}

// The cases above judged by the rule alone, for any user who runs the tests:
// the file as it is against what the save would make it (the saver's, in its
// group where the saver is in that, else in the saver's own).
TEST(KeptRightsRule, JudgesEachCaseOfTheTableAsTheKernelDoes)
{
    const std::optional<Ids> ids = machineIds();
    if (!ids)
        GTEST_SKIP() << noAccountForNobody;
    for (const RightsCase& c : kRightsCases) {
        SCOPED_TRACE(c.name);
        const gid_t group = onThisMachine(c.group, *ids), alsoIn = onThisMachine(c.saverAlsoIn, *ids);
        const Writer saver {saverId, {saversOwn, alsoIn}};
        const Ownership after {saverId, group == alsoIn || group == saversOwn ? group : saversOwn};
        EXPECT_EQ(lostRights(entriesOf(c, *ids), {c.owner, group}, after, saver),
            c.refusal ? std::optional(filledIn(c.refusal, *ids)) : std::nullopt);
    }
}

// Runs body in a child process that sees the accounts of passwd and groups
// (files in folder) as the machine's: they are bound over /etc/passwd and
// /etc/group in a mount namespace of its own, for an ordinary user in a user
// namespace of its own. Nothing, or why the system let it have neither.
std::optional<std::string> withAccounts(const fs::path& folder, const std::string& passwd, const std::string& groups,
    const std::function<void()>& body)
{
    const fs::path passwdFile = folder / "passwd", groupFile = folder / "group", refused = folder / "refused";
    writeFile(passwdFile, passwd);
    writeFile(groupFile, groups);
    test::inChildProcess([&] {
        const char* what = nullptr;
        if (::unshare(::geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0)
            what = "a mount namespace";
        // Private first: a mount shared with the parent's namespace would reach it.
        else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            what = "its mounts private";
        else if (::mount(passwdFile.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0
            || ::mount(groupFile.c_str(), "/etc/group", nullptr, MS_BIND, nullptr) != 0)
            what = "account files";
        if (what) {
            writeFile(refused, std::string("a child process may not have ") + what + " of its own here ("
                    + std::strerror(errno) + "): the former owner's groups come from an account of the test's own");
            return;
        }
        body();
    });
    if (fs::exists(refused))
        return readFile(refused);
    return std::nullopt;
}

// The former owner is judged with every group their account gives them: a
// named entry of a group they are in besides their own gives them, once the
// file is the saver's, what it gives. The account is the test's own.
TEST(KeptRightsRule, JudgesTheFormerOwnerWithEveryGroupOfTheirAccount)
{
    const test::TempFolder dir;
    const auto refused = withAccounts(dir.path(), "former:x:47040:47041::/nonexistent:/bin/false\n",
        "formers:x:47041:\ncrew:x:47042:someone,former\n", [] {
            struct Case {
                uint16_t crewRights;
                std::optional<std::string> refusal;
            };
            const Case cases[] = {
                {6, std::nullopt},
                {4, "cannot keep its owner former, and making it yours would leave former unable to write it"},
                {0, "cannot keep its owner former, and making it yours would leave former unable to read or write it"},
            };
            for (const Case& c : cases) {
                SCOPED_TRACE(c.crewRights);
                // rw for the owner and the file's group, the saver's; crew's for crew.
                const Acl acl = {{ACL_USER_OBJ, 6, 0}, {ACL_GROUP_OBJ, 6, 0}, {ACL_GROUP, c.crewRights, 47042},
                    {ACL_MASK, 6, 0}, {ACL_OTHER, 0, 0}};
                EXPECT_EQ(lostRights(acl, {47040, shared}, {saverId, shared}, Writer {saverId, {saversOwn, shared}}),
                    c.refusal);
            }
        });
    if (refused)
        GTEST_SKIP() << *refused;
}

} // namespace
} // namespace zorv::platform
