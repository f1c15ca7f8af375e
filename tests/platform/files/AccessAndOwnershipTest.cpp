// The access and ownership step's rule for a file system that keeps no
// modes, judged without a file: pure, tried by any user.
#include "platform/files/AccessAndOwnership.h"
#include "platform/files/KeptRights.h"
#include "support/FileAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <optional>
#include <vector>

#include <unistd.h>

namespace zorv::platform {
namespace {

// The rule for a file system that keeps no modes, met by an ordinary user's
// save (as root, one acted as): it has no such call, or it refuses what the
// kernel lets a file's maker do where files keep modes (a mode, an ACL, a
// group the maker is in). EPERM for a group the maker is not in is the
// kernel's own refusal, and any other error a real one. Root may give a file
// any group.
TEST(AccessAndOwnership, AFileSystemKeepsNoModesWhereItRefusesWhatTheKernelLetsAFilesMakerDo)
{
    enum class Group { none, in, outside };
    struct Case {
        const char* name;
        int error;
        Group group;
        bool keepsNoModes;
    };
    const Case cases[] = {
        {"no such call", ENOSYS, Group::none, true},
        {"not supported", EOPNOTSUPP, Group::none, true},
        {"a mode or an ACL refused", EPERM, Group::none, true},
        {"a group the maker is in refused", EPERM, Group::in, true},
        {"a group the maker is not in refused", EPERM, Group::outside, false},
        {"no such call for a group the maker is not in", ENOSYS, Group::outside, true},
        {"a failing disk", EIO, Group::none, false},
        {"no access", EACCES, Group::none, false},
        {"a read-only file system", EROFS, Group::in, false},
    };
    const test::Saver saver = test::ordinarySaver();
    const auto notIn = [] {
        const std::vector<gid_t> groups = currentWriter().groups;
        gid_t group = 47013;
        while (std::find(groups.begin(), groups.end(), group) != groups.end())
            ++group;
        return group;
    };
    {
        const test::ActingAs acting(saver);
        ASSERT_TRUE(acting.ok());
        const gid_t outside = notIn();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::optional<gid_t> group = c.group == Group::none ? std::nullopt
                : c.group == Group::in                                ? std::optional(saver.member)
                                                                      : std::optional(outside);
            EXPECT_EQ(keepsNoModes(c.error, group), c.keepsNoModes);
        }
    }
    if (::geteuid() == 0) {
        EXPECT_TRUE(keepsNoModes(EPERM, notIn())) << "refused to root";
    }
}

} // namespace
} // namespace zorv::platform
