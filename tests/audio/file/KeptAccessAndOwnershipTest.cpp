// Every writer of a person's file (the own writer of WAV files, the platform
// writer of FLAC files, the writer of the settings file) leaves the file as
// open or as closed to others as it was: its owner where the saver may set
// it, its group, ACL and attributes; a new file as open as any program's new
// file in that folder. Seen from outside with stat, getfacl and getfattr,
// saved by an ordinary user.
#include "audio/file/ContentsReader.h"
#include "audio/file/ContentsWriter.h"
#include "platform/files/AtomicFile.h"
#include "support/FileAccess.h"
#include "support/FileModes.h"
#include "support/Fixtures.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::aclOf;
using test::opensFor;
using test::modeOf;
using test::outputOf;
using test::readFile;

// Saves another version of a file at a path; throws on failure.
using Save = std::function<void(const fs::path&)>;

struct Writer {
    const char* name;
    const char* extension;
    // Puts a first version of the file at path.
    std::function<void(const fs::path&)> seed;
    // Reads what the saves write, as the test's own user (a saver acting as
    // another user may not reach the checkout's fixtures), and gives the save.
    std::function<Save()> saving;
};

void PrintTo(const Writer& writer, std::ostream* out)
{
    *out << writer.name;
}

// The contents of an audio fixture, to be saved anywhere.
std::function<Save()> savedAudio(const char* fixture)
{
    return [fixture] {
        const auto contents = std::make_shared<const AudioFileContents>(ContentsReader::read(test::fixturePath(fixture)));
        return Save([contents](const fs::path& path) { ContentsWriter::write(*contents, path); });
    };
}

const Writer kWriters[] = {
    {"own", "wav", [](const fs::path& path) { fs::copy_file(test::fixturePath("sox-sine-16bit-mono.wav"), path); },
        savedAudio("sox-noise-24bit-stereo.wav")},
    {"platform", "flac",
        [](const fs::path& path) { fs::copy_file(test::fixturePath("flac-16bit-stereo-tagged.flac"), path); },
        savedAudio("flac-24bit-stereo.flac")},
    {"settings", "json", [](const fs::path& path) { test::writeFile(path, "{}\n"); },
        [] {
            return Save([](const fs::path& path) {
                std::string error;
                if (!platform::writeFileAtomically(path, "{\"zoom\": 2}\n", error))
                    throw std::runtime_error(error);
            });
        }},
};

struct Ownership {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    bool operator==(const Ownership&) const = default;
};

void PrintTo(const Ownership& o, std::ostream* out)
{
    *out << o.owner << ":" << o.group << " " << std::oct << o.mode << std::dec;
}

Ownership ownershipOf(const fs::path& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return {};
    return {info.st_uid, info.st_gid, mode_t(info.st_mode & 07777)};
}

void run(const std::vector<std::string>& command)
{
    ASSERT_TRUE(outputOf(command)) << command.front() << " " << command.back();
}

// A folder of its own, on a file system that keeps ACLs and attributes,
// belonging to the ordinary user who saves in it, and "take.<ext>" there.
class KeptAccessAndOwnership : public testing::TestWithParam<Writer> {
private:
    QTemporaryDir dir_;
    test::Saver saver_ = test::ordinarySaver();
    Save save_;

protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        if (const auto why = test::whyNoAcls(folder()))
            GTEST_SKIP() << *why;
        save_ = GetParam().saving();
        if (root()) {
            ASSERT_EQ(::chown(folder().c_str(), saver_.uid, saver_.primary), 0);
        }
    }
    fs::path folder() const { return fs::path(dir_.path().toStdString()); }
    static bool root() { return ::geteuid() == 0; }
    const test::Saver& saver() const { return saver_; }
    bool inSecondGroup() const { return saver_.member != saver_.primary; }

    // The first version of take.<ext>, given to owner and group (only root
    // gives a file to another user).
    void seed(Ownership ownership)
    {
        fs::remove(file);
        GetParam().seed(file);
        if (ownershipOf(file).owner != ownership.owner || ownershipOf(file).group != ownership.group) {
            ASSERT_EQ(::chown(file.c_str(), ownership.owner, ownership.group), 0) << std::strerror(errno);
        }
        fs::permissions(file, fs::perms(ownership.mode));
    }
    // Saves another version at path; throws on failure.
    void save(const fs::path& path) const { save_(path); }
    void saveAsTheSaver(const fs::path& path)
    {
        const test::ActingAs acting(saver());
        ASSERT_TRUE(acting.ok());
        save(path);
    }
    // The hidden entries a save left in the folder.
    std::vector<std::string> leftovers() const { return test::namesStartingWith(folder(), "."); }

    const fs::path file = folder() / ("take." + std::string(GetParam().extension));
};

constexpr const char* noSecondGroup = "the test user belongs to no group besides its own";
constexpr const char* notRoot = "needs root: only root gives files to other users";
// Another person, with an account (the groups it is in come from one).
constexpr uid_t nobody = 65534;

// Saved by a member of the file's group whose own group is another: the
// file stays in its group, and the saver's group gets no access.
TEST_P(KeptAccessAndOwnership, TheGroupStaysForAMemberWhoseOwnGroupDiffers)
{
    if (!inSecondGroup())
        GTEST_SKIP() << noSecondGroup;
    const Ownership before{saver().uid, saver().member, 0640};
    seed(before);
    saveAsTheSaver(file);
    EXPECT_EQ(ownershipOf(file), before);
}

// Root saving a person's file leaves it theirs; another person's file
// saved by a member of its group becomes the saver's, in its group and
// mode, which is the only change.
TEST_P(KeptAccessAndOwnership, TheOwnerStaysWhereTheSaverMaySetItElseOnlyTheOwnerChanges)
{
    if (!inSecondGroup())
        GTEST_SKIP() << noSecondGroup;
    if (!root())
        GTEST_SKIP() << notRoot;
    const Ownership persons{saver().uid, saver().member, 0640};
    seed(persons);
    save(file);
    EXPECT_EQ(ownershipOf(file), persons);

    // Open to everybody, so that its former owner, under others' rights
    // now, keeps what it had.
    seed({nobody, saver().member, 0666});
    saveAsTheSaver(file);
    EXPECT_EQ(ownershipOf(file), (Ownership{saver().uid, saver().member, 0666}));
}

// A private file shared with one person through its ACL: the ACL stays, so
// the group (whose bits now show the ACL's mask) gets no access.
TEST_P(KeptAccessAndOwnership, AnAclSharingAPrivateFileStays)
{
    // As root another user; else the saver itself, which may name itself.
    const uid_t reader = root() ? saver().uid + 10 : saver().uid;
    seed({saver().uid, saver().primary, 0600});
    run({"setfacl", "-m", "u:" + std::to_string(reader) + ":r", file.string()});
    const std::string shared =
        "user::rw-\nuser:" + std::to_string(reader) + ":r--\ngroup::---\nmask::r--\nother::---\n\n";
    ASSERT_EQ(aclOf(file), shared);

    saveAsTheSaver(file);

    EXPECT_EQ(aclOf(file), shared);
    EXPECT_EQ(ownershipOf(file).group, saver().primary);
}

// Attributes other programs keep on the file (a comment, where it came
// from) stay with it.
TEST_P(KeptAccessAndOwnership, ExtendedAttributesStay)
{
    seed({saver().uid, saver().primary, 0644});
    run({"setfattr", "-n", "user.comment", "-v", "take 3, the good one", file.string()});
    run({"setfattr", "-n", "user.xdg.origin.url", "-v", "https://example.org/take.wav", file.string()});
    const std::string attributes = test::attributesOf(file);
    ASSERT_NE(attributes.find("user.comment=\"take 3, the good one\""), std::string::npos) << attributes;
    ASSERT_NE(attributes.find("user.xdg.origin.url="), std::string::npos) << attributes;

    saveAsTheSaver(file);

    EXPECT_EQ(test::attributesOf(file), attributes);
}

// Who saves in a folder whose new files go to its group (set-group-ID).
enum class InFolderGroup { root, member, outsider };

struct SetGroupIdCase {
    const char* name;
    InFolderGroup who;
    mode_t umask;
    // The folder's default ACL (setfacl -d -m), where it has one.
    const char* defaults = nullptr;
};

// What a file made with open(…, O_CREAT, 0666) at path gets, made on the
// calling thread.
Ownership openedAt(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        ADD_FAILURE() << "cannot make " << path << ": " << std::strerror(errno);
        return {};
    }
    ::close(fd);
    return ownershipOf(path);
}

// A new file in a shared project folder (root's, set-group-ID, so its files
// go to its group) gets what a file that the same person makes there with
// open gets: the folder's group, whether root, a member of that group whose
// own group is another, or somebody outside it saves, and the umask's mode
// or the default ACL's, also where they give the owner no way into a folder.
// Saved again, the file keeps the group it has by then.
TEST_P(KeptAccessAndOwnership, ANewFileInASetGroupIdFolderGetsWhatOpenGivesThere)
{
    const SetGroupIdCase cases[] = {
        {"member, umask 002", InFolderGroup::member, 002},
        {"member, umask 027", InFolderGroup::member, 027},
        {"root, umask 027", InFolderGroup::root, 027},
        {"outside the group, umask 022", InFolderGroup::outsider, 022},
        // The temporary folder's mode must change for its maker to write in it.
        {"member, umask 0277", InFolderGroup::member, 0277},
        {"root, umask 0277", InFolderGroup::root, 0277},
        {"member, a default ACL without x for the owner", InFolderGroup::member, 022, "u::rw-,g::rwx,o::r-x"},
        {"root, a default ACL without x for the owner", InFolderGroup::root, 022, "u::rw-,g::rwx,o::r-x"},
    };
    int tried = 0;
    for (const SetGroupIdCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Only root saves as root and gives a folder to a group it is not in.
        if (c.who == InFolderGroup::member ? !inSecondGroup() : !root())
            continue;
        ++tried;
        const test::ScopedUmask umask(c.umask);
        const gid_t group = c.who == InFolderGroup::outsider ? saver().member + 10 : saver().member;
        const fs::path project = folder() / c.name;
        fs::create_directory(project);
        ASSERT_EQ(::chown(project.c_str(), root() ? 0 : saver().uid, group), 0) << std::strerror(errno);
        ASSERT_EQ(::chmod(project.c_str(), c.who == InFolderGroup::outsider ? 02777 : 02775), 0);
        if (c.defaults)
            run({"setfacl", "-d", "-m", c.defaults, project.string()});
        const fs::path made = project / ("new." + std::string(GetParam().extension));
        const auto asTheSaver = [&](const std::function<void()>& step) {
            if (c.who == InFolderGroup::root)
                return step();
            const test::ActingAs acting(saver());
            ASSERT_TRUE(acting.ok());
            step();
        };
        Ownership opened;
        asTheSaver([&] { opened = openedAt(project / "opened"); });
        ASSERT_EQ(opened.group, group) << "open itself";

        asTheSaver([&] { save(made); });

        EXPECT_EQ(ownershipOf(made), opened);
        EXPECT_EQ(aclOf(made), aclOf(project / "opened"));
        EXPECT_EQ(test::namesStartingWith(project, "."), std::vector<std::string>{});

        ASSERT_EQ(::chown(made.c_str(), uid_t(-1), saver().primary), 0) << std::strerror(errno);
        // Writable by its owner again, where the umask took that.
        ASSERT_EQ(::chmod(made.c_str(), modeOf(made) | 0200), 0);
        asTheSaver([&] { save(made); });
        EXPECT_EQ(ownershipOf(made).group, saver().primary);
    }
    if (tried == 0)
        GTEST_SKIP() << noSecondGroup;
}

// A new file in a folder with a default ACL gets what touch gets there:
// the default ACL limited by 0666, not the umask.
TEST_P(KeptAccessAndOwnership, ANewFileGetsWhatTouchGetsInItsFolder)
{
    const std::string someone = std::to_string(::geteuid() + 10);
    const char* const defaults[] = {"u::rwx,g::-,o::-", "u::rwx,g::rwx,o::r-x", "u::rwx,g::r-x,o::-,m::rwx,u:ID:rwx"};
    const test::ScopedUmask umask(022);
    for (size_t i = 0; i < std::size(defaults); ++i) {
        std::string acl = defaults[i];
        if (const size_t id = acl.find("ID"); id != std::string::npos)
            acl.replace(id, 2, someone);
        SCOPED_TRACE(acl);
        const fs::path inside = folder() / ("d" + std::to_string(i));
        fs::create_directory(inside);
        run({"setfacl", "-d", "-m", acl, inside.string()});
        const fs::path touched = inside / "touched";
        run({"touch", touched.string()});
        const fs::path made = inside / ("new." + std::string(GetParam().extension));

        save(made);

        EXPECT_EQ(modeOf(made), modeOf(touched));
        EXPECT_EQ(aclOf(made), aclOf(touched));
    }
    EXPECT_EQ(modeOf(folder() / "d0" / "touched"), 0600u) << "touch itself";
}

// Ids of the table below, none of them the saver's own (as root the saver
// is 47001, in its own group 47002 and, where a case wants it, the file's).
constexpr gid_t banned = 47013;      // a group the saver is not in
constexpr gid_t sharedGroup = 47003; // a group the saver is in, nobody not
constexpr gid_t interns = 47036;     // a group only a named ACL entry speaks of

enum class Person { Saver, Nobody, Root };
enum class Group { Banned, Shared, Nobodys };
enum class Outcome { Saved, GroupRefused, OwnerRefused, BothRefused };

struct ShutOutCase {
    const char* name;
    Person owner;
    Group group;
    mode_t mode;
    const char* acl;     // setfacl -m entries ("" for none); SAVER, NOBODYS stand for ids
    Outcome outcome;
};

const ShutOutCase kShutOutCases[] = {
    {"group less than others", Person::Saver, Group::Banned, 0606, "", Outcome::GroupRefused},
    {"group more than others", Person::Saver, Group::Banned, 0660, "", Outcome::GroupRefused},
    {"group as others", Person::Saver, Group::Banned, 0644, "", Outcome::Saved},
    {"ACL: group less than others", Person::Nobody, Group::Banned, 0600, "g::-,o::r,u:SAVER:rw",
        Outcome::BothRefused},
    {"ACL: group more than others", Person::Nobody, Group::Banned, 0640, "u:SAVER:rw", Outcome::BothRefused},
    {"ACL: group as others, more than a named group", Person::Saver, Group::Banned, 0644, "g:47036:-",
        Outcome::GroupRefused},
    {"ACL: group as others, within every named group", Person::Saver, Group::Banned, 0644, "g:47036:rw",
        Outcome::Saved},
    {"owner lost, outside the group", Person::Nobody, Group::Shared, 0660, "", Outcome::OwnerRefused},
    {"owner lost, in the group", Person::Nobody, Group::Nobodys, 0660, "", Outcome::Saved},
    {"owner lost, others may what it may", Person::Nobody, Group::Shared, 0666, "", Outcome::Saved},
    {"owner lost, root, who may open anything", Person::Root, Group::Shared, 0660, "", Outcome::Saved},
    {"ACL: owner and group lost, owner under others loses", Person::Nobody, Group::Banned, 0600, "u:SAVER:rw",
        Outcome::BothRefused},
    {"ACL: owner and group lost, the saver as owner loses its write", Person::Nobody, Group::Banned, 0444,
        "u:SAVER:rw", Outcome::BothRefused},
    {"ACL: owner and group lost, nobody loses", Person::Nobody, Group::Banned, 0666, "u:SAVER:rw",
        Outcome::Saved},
    {"ACL: owner lost, a named entry shuts a group of the owner's out", Person::Nobody, Group::Shared, 0666,
        "g:NOBODYS:-", Outcome::OwnerRefused},
};

// A file whose owner or group the saver cannot keep (another person's file,
// or a group the saver is not in) becomes the saver's, in the saver's group.
// It is saved only where that changes nothing for anybody: every person's
// opens, the saver's own, the former owner's and the members' of the groups
// concerned, are what they were; elsewhere nothing is replaced and the error
// names what could not be kept.
TEST_P(KeptAccessAndOwnership, AnOwnerOrGroupThatCannotStayStopsASaveThatWouldChangeWhoMayOpenTheFile)
{
    if (!root())
        GTEST_SKIP() << notRoot;
    const passwd* account = ::getpwuid(nobody);
    if (!account)
        GTEST_SKIP() << "no account for uid 65534: the former owner's groups come from its account";
    const gid_t nobodys = account->pw_gid;
    const std::string nobodysName = account->pw_name;
    ASSERT_EQ(::chmod(folder().c_str(), 0755), 0) << "others pass through to open the file";
    const test::Saver people[] = {
        {0, 0, 0},
        {nobody, nobodys, nobodys},
        {47030, banned, banned},
        {47031, saver().primary, saver().primary},
        {47032, saver().primary, interns},
        {47033, banned, interns},
        {47034, sharedGroup, sharedGroup},
        {47035, 47037, 47037},
    };
    const auto opens = [&](const test::Saver& savingAs) {
        std::string all = "saver:" + opensFor(savingAs, file) + " ";
        for (const test::Saver& person : people)
            all += std::to_string(person.uid) + ":" + opensFor(person, file) + " ";
        return all;
    };
    for (const ShutOutCase& c : kShutOutCases) {
        SCOPED_TRACE(c.name);
        const uid_t owner = c.owner == Person::Saver ? saver().uid : c.owner == Person::Nobody ? nobody : 0;
        const gid_t group = c.group == Group::Banned ? banned : c.group == Group::Shared ? sharedGroup : nobodys;
        const bool saverInGroup = c.group != Group::Banned;
        const test::Saver savingAs{saver().uid, saver().primary, saverInGroup ? group : sharedGroup};
        seed({owner, group, c.mode});
        if (*c.acl) {
            std::string entries = c.acl;
            if (const size_t at = entries.find("SAVER"); at != std::string::npos)
                entries.replace(at, 5, std::to_string(saver().uid));
            if (const size_t at = entries.find("NOBODYS"); at != std::string::npos)
                entries.replace(at, 7, std::to_string(nobodys));
            run({"setfacl", "-m", entries, file.string()});
        }
        const std::string acl = aclOf(file);
        const std::string bytes = readFile(file);
        const Ownership before = ownershipOf(file);
        const std::string opensBefore = opens(savingAs);

        std::optional<std::string> error;
        {
            const test::ActingAs acting(savingAs);
            ASSERT_TRUE(acting.ok());
            try {
                save(file);
            } catch (const std::runtime_error& e) {
                error = e.what();
            }
        }

        EXPECT_EQ(opens(savingAs), opensBefore);
        EXPECT_EQ(aclOf(file), acl);
        if (c.outcome != Outcome::Saved) {
            const struct group* entry = ::getgrgid(group);
            const std::string groupNamed = entry ? std::string(entry->gr_name) : std::to_string(group);
            const std::string named = c.outcome == Outcome::OwnerRefused ? "owner " + nobodysName
                : c.outcome == Outcome::GroupRefused                     ? "group " + groupNamed
                                                     : "owner " + nobodysName + " and its group " + groupNamed;
            const std::string message = error.value_or("(replaced)");
            EXPECT_TRUE(message.starts_with("cannot replace " + file.string() + ": cannot keep its " + named + ", "))
                << message;
            EXPECT_TRUE(readFile(file) == bytes) << "the file changed";
            EXPECT_EQ(ownershipOf(file), before);
        } else {
            EXPECT_EQ(error, std::nullopt);
            EXPECT_TRUE(readFile(file) != bytes) << "not saved";
            EXPECT_EQ(ownershipOf(file), (Ownership{saver().uid, saverInGroup ? group : saver().primary, before.mode}));
        }
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
        fs::remove(file);
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, KeptAccessAndOwnership, testing::ValuesIn(kWriters),
    [](const testing::TestParamInfo<Writer>& info) { return std::string(info.param.name); });

} // namespace
} // namespace zorv
