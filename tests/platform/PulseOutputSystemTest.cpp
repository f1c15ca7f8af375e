// The PulseAudio client when no server can be reached: no sinks and no
// default, a stream that cannot open is an error with the server's message,
// and subscribing does not fail. (tests/playback has the tests against a
// running server.)
#include "platform/PulseOutputSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace zorv::platform;

namespace {

// Points the client at a socket that does not exist while it lives.
class NoServer {
public:
    NoServer()
    {
        if (const char* server = std::getenv("PULSE_SERVER"))
            previous_ = server;
        ::setenv("PULSE_SERVER", "unix:/nonexistent/zorv-no-server/native", 1);
    }
    ~NoServer()
    {
        if (previous_)
            ::setenv("PULSE_SERVER", previous_->c_str(), 1);
        else
            ::unsetenv("PULSE_SERVER");
    }

private:
    std::optional<std::string> previous_;
};

} // namespace

TEST(PulseOutputSystem, WithoutAServerThereAreNoSinksAndNothingFails)
{
    NoServer noServer;
    PulseOutputSystem system;
    const std::optional<std::vector<AudioSink>> sinks = system.sinks();
    ASSERT_TRUE(sinks.has_value());
    EXPECT_TRUE(sinks->empty());
    EXPECT_EQ(system.defaultSinkIndex(), std::nullopt);
    int changes = 0;
    auto subscription = system.subscribe([&] { ++changes; });
    EXPECT_NE(subscription, nullptr);

    AudioStreamRequest request;
    request.render = [](float*, std::size_t) {};
    request.onFailure = [] {};
    try {
        system.openStream(std::move(request));
        ADD_FAILURE() << "a stream opened without a server";
    } catch (const AudioOutputError& error) {
        EXPECT_FALSE(std::string(error.what()).empty());
    }
}
