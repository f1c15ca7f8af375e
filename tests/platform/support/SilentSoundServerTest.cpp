// The hung sound server of the playback tests listens in the temporary
// folder the program is given, and takes its folder with it when it goes.
#include "support/ScopedEnvironment.h"
#include "support/SilentSoundServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace zorv {
namespace {

namespace fs = std::filesystem;

TEST(SilentSoundServer, ListensInTheTemporaryFolder)
{
    const test::TempFolder temporary;
    const test::ScopedEnvironment tmpdir("TMPDIR", temporary.path().string());
    std::optional<test::SilentSoundServer> server(std::in_place);
    const std::string prefix = "unix:" + temporary.path().string() + "/";
    ASSERT_EQ(server->address().substr(0, prefix.size()), prefix);
    ASSERT_TRUE(fs::is_socket(server->address().substr(5)));
    server.reset();
    EXPECT_TRUE(fs::is_empty(temporary.path()));
}

} // namespace
} // namespace zorv
