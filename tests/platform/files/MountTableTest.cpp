// The disk of a path, as the kernel's list of mounts names it: the one
// mounted at the path's longest leading folder, the last of those mounted
// at one point, a folder leading a path only up to a name's end.
#include "platform/files/MountTable.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace zorv::platform {
namespace {

// Lines of /proc/self/mountinfo as the kernel writes them (a space in a
// mount point written "\040").
MountTable listed(const std::string& lines)
{
    std::istringstream listing(lines);
    return MountTable::fromListing(listing);
}

TEST(MountTable, APathIsOnTheDiskMountedLastAtItsLongestLeadingFolder)
{
    const MountTable table = listed(
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "30 22 0:40 / /mnt/a rw shared:2 - tmpfs tmpfs rw\n"
        "31 22 0:41 / /media/stick rw shared:3 - vfat /dev/sdb1 rw\n"
        "32 31 0:42 / /media/stick rw shared:4 - fuse fusefat rw\n"
        "33 22 0:43 / /media/USB\\040stick rw shared:5 - fuse fusefat rw\n"
        "34 30 0:44 / /mnt/a/b rw shared:6 - tmpfs tmpfs rw\n");
    struct Case {
        const char* path;
        const char* disk;
    };
    const Case cases[] = {
        {"/", "8:1"},
        {"/home/take.wav", "8:1"},
        {"/mnt/a", "0:40"},
        {"/mnt/a/take.wav", "0:40"},
        {"/mnt/ab/take.wav", "8:1"},
        {"/mnt/a/b/take.wav", "0:44"},
        {"/mnt/a/bc/take.wav", "0:40"},
        {"/media/stick/take.wav", "0:42"},
        {"/media/stick", "0:42"},
        {"/media/sticky/take.wav", "8:1"},
        {"/media/USB stick/take.wav", "0:43"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(table.diskOf(c.path), c.disk);
    }
}

TEST(MountTable, NoListingNamesNoDisk)
{
    EXPECT_EQ(listed("").diskOf("/home/take.wav"), "");
    EXPECT_EQ(listed("30 22 0:40 / /mnt/a rw - tmpfs tmpfs rw\n").diskOf("/home/take.wav"), "");
}

} // namespace
} // namespace zorv::platform
