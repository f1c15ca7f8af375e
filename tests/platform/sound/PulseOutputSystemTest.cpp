// The PulseAudio client when no server can be reached: the sink and default
// queries fail (so that what was read before stays), a stream that cannot
// open is an error with the server's message, and subscribing does not fail.
// A server that accepts and never answers is as no server, after one wait.
// Which server events count as device changes. (tests/playback has the tests against a
// running server.)
#include "platform/sound/PulseOutputSystem.h"

#include "support/HangGuard.h"
#include "support/MainLoop.h"
#include "support/ScopedEnvironment.h"
#include "support/SilentSoundServer.h"

#include <gtest/gtest.h>
#include <pulse/def.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

using namespace zorv::platform;
using zorv::test::HangGuard;
using zorv::test::ScopedEnvironment;
using zorv::test::SilentSoundServer;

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

TEST(PulseOutputSystem, WithoutAServerTheQueriesFailAndNothingThrows)
{
    NoServer noServer;
    PulseOutputSystem system;
    EXPECT_EQ(system.sinks(), std::nullopt);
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

// Opens a stream that plays silence; true when it opened.
bool openSilentStream(PulseOutputSystem& system, std::string* error)
{
    AudioStreamRequest request;
    request.render = [](float* out, std::size_t frames) { std::fill_n(out, frames * 2, 0.0f); };
    request.onFailure = [] {};
    try {
        system.openStream(std::move(request));
        return true;
    } catch (const AudioOutputError& failure) {
        if (error)
            *error = failure.what();
        return false;
    }
}

// The client pointed at a server that accepts and never answers.
class PulseHungServer : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(server.address().empty()); }

    SilentSoundServer server;
    ScopedEnvironment pulseServer{"PULSE_SERVER", server.address()};
    HangGuard guard{"the output system on a server that never answers", HangGuard::fewDeadlinesLimit};
    PulseOutputSystem system;
};

TEST_F(PulseHungServer, IsAsNoServer)
{
    EXPECT_EQ(system.sinks(), std::nullopt);
    EXPECT_EQ(system.defaultSinkIndex(), std::nullopt);
    std::string error;
    EXPECT_FALSE(openSilentStream(system, &error)) << "a stream opened on a server that never answers";
    EXPECT_FALSE(error.empty());
    EXPECT_GE(server.connections(), 1);
}

// Each wait costs the main thread its whole deadline, so a server that did
// not answer is not asked again by the queries or the reconnection timer:
// only opening the next stream (the next Play) tries it again.
TEST_F(PulseHungServer, AfterItDidNotAnswerOnlyTheNextStreamAsksItAgain)
{
    EXPECT_EQ(system.sinks(), std::nullopt);
    ASSERT_EQ(server.connections(), 1);

    EXPECT_EQ(system.defaultSinkIndex(), std::nullopt);
    EXPECT_EQ(system.sinks(), std::nullopt);
    auto subscription = system.subscribe([] {});
    // Long enough for the reconnection timer to have fired twice.
    const int intervalMs = static_cast<int>(PulseOutputSystem::reconnectSeconds * 1000);
    ASSERT_TRUE(zorv::test::runMainLoopForTicks(intervalMs, 2, 4 * intervalMs + 10000));
    EXPECT_EQ(server.connections(), 1);

    EXPECT_FALSE(openSilentStream(system, nullptr));
    EXPECT_EQ(server.connections(), 2);
    EXPECT_EQ(system.sinks(), std::nullopt);
    EXPECT_EQ(server.connections(), 2);
}

TEST(PulseOutputSystem, OnlySinksAddedOrRemovedAndServerChangesAreDeviceEvents)
{
    struct Case {
        pa_subscription_event_type_t facility;
        pa_subscription_event_type_t kind;
        bool device;
    };
    const Case cases[]{
        {PA_SUBSCRIPTION_EVENT_SINK, PA_SUBSCRIPTION_EVENT_NEW, true},
        {PA_SUBSCRIPTION_EVENT_SINK, PA_SUBSCRIPTION_EVENT_REMOVE, true},
        {PA_SUBSCRIPTION_EVENT_SINK, PA_SUBSCRIPTION_EVENT_CHANGE, false}, // volume, mute, running or suspended
        {PA_SUBSCRIPTION_EVENT_SERVER, PA_SUBSCRIPTION_EVENT_CHANGE, true}, // the default sink
        {PA_SUBSCRIPTION_EVENT_SINK_INPUT, PA_SUBSCRIPTION_EVENT_NEW, false},
        {PA_SUBSCRIPTION_EVENT_SINK_INPUT, PA_SUBSCRIPTION_EVENT_CHANGE, false},
        {PA_SUBSCRIPTION_EVENT_SOURCE, PA_SUBSCRIPTION_EVENT_NEW, false},
        {PA_SUBSCRIPTION_EVENT_CARD, PA_SUBSCRIPTION_EVENT_CHANGE, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PulseOutputSystem::isDeviceEvent(unsigned(c.facility) | unsigned(c.kind)), c.device)
            << "facility " << c.facility << ", kind " << c.kind;
}
