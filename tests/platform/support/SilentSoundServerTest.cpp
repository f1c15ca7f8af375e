// A hung sound server of a test's own keeps its socket in the temporary
// folder the test program was given, never in /tmp by name, and takes it
// along when it goes.
#include "support/ScopedEnvironment.h"
#include "support/SilentSoundServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace zorv {
namespace {

namespace fs = std::filesystem;

TEST(SilentSoundServer, ListensUnderTmpdirAndLeavesNothingThere)
{
    const test::TempFolder temporary;
    const test::ScopedEnvironment tmpdir("TMPDIR", temporary.path().string());
    std::optional<test::SilentSoundServer> server(std::in_place);
    const std::string address = server->address();
    ASSERT_TRUE(address.starts_with("unix:")) << address;
    const fs::path socket = address.substr(5);
    EXPECT_TRUE(fs::is_socket(socket)) << socket;
    EXPECT_EQ(socket.parent_path().parent_path(), temporary.path()) << socket;

    server.reset();
    EXPECT_TRUE(fs::is_empty(temporary.path())) << "left in " << temporary.path();
}

} // namespace
} // namespace zorv
