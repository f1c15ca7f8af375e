// The device list and the engine against the test PulseAudio daemon that
// scripts/test starts (two null sinks, "zorv_test_a" the default). Skipped when
// ZORV_TEST_PULSE_SERVER is not set. Other test programs use the same daemon
// at the same time, so these tests leave the two shared sinks and the
// server's default alone: they plug and unplug a sink of their own with a
// name no one else uses, and change the default only on a daemon of their own.
#include "RecordingClient.h"

#include "playback/AudioDevices.h"
#include "playback/PlaybackEngine.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/observation/NotificationCenter.h"
#include "platform/sound/AudioOutputSystem.h"
#include "platform/sound/PulseOutputSystem.h"
#include "platform/system/Log.h"
#include "support/HangGuard.h"
#include "support/MainLoop.h"
#include "support/ScopedEnvironment.h"
#include "support/SilentSoundServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

using namespace zorv;
using namespace zorv::test;

namespace {

std::string run(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 256> chunk{};
        while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), pipe))
            output += chunk.data();
        ::pclose(pipe);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
        output.pop_back();
    return output;
}

// A null sink of this test's own, like a device being plugged in.
class TestSink {
public:
    TestSink()
        : name_("zorv_test_k_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++))
    {
    }
    ~TestSink() { unplug(); }

    const std::string& name() const { return name_; }
    static constexpr const char* description = "Zorv Test Output K";

    bool plug()
    {
        module_ = run("pactl load-module module-null-sink sink_name=" + name_
                      + " rate=48000 'sink_properties=device.description=\"Zorv\\ Test\\ Output\\ K\"' 2>&1");
        return !module_.empty() && std::all_of(module_.begin(), module_.end(), ::isdigit);
    }
    void unplug()
    {
        if (!module_.empty())
            run("pactl unload-module " + module_ + " 2>&1");
        module_.clear();
    }

private:
    static inline int counter_ = 0;
    std::string name_;
    std::string module_;
};

// pactl on the given daemon, whatever this process's PULSE_SERVER says.
std::string pactl(const std::string& server, const std::string& arguments)
{
    return run("env PULSE_SERVER=" + server + " pactl " + arguments + " 2>&1");
}

// The names of the sinks this process's streams play on, as the server lists them.
std::string sinksOfOurStreams(const std::string& server)
{
    const std::string pid = std::to_string(::getpid());
    const std::string indices = pactl(server, "list sink-inputs | awk '/^Sink Input #/ {sink = \"\"} /^\tSink: / {sink = $2} "
                                              "/application.process.id = \"" + pid + "\"/ {print sink}'");
    std::string names;
    std::size_t from = 0;
    while (from < indices.size()) {
        const std::size_t end = std::min(indices.find('\n', from), indices.size());
        const std::string index = indices.substr(from, end - from);
        names += (names.empty() ? "" : " ") + pactl(server, "list sinks short | awk '$1 == " + index + " {print $2}'");
        from = end + 1;
    }
    return names;
}

// A PulseAudio daemon of this test's own (the two test sinks, "zorv_test_a"
// the default), started as scripts/test starts the shared one; this process's
// new connections go to it while it lives. stop() ends it as a server that
// crashed or was shut down.
class PrivateServer {
public:
    PrivateServer()
    {
        std::istringstream started(run("bash -c 'source " ZORV_SCRIPTS_DIR "/lib/test-pulse.sh && start_test_pulse >&2 "
                                       "&& echo \"$test_pulse_pid $test_pulse_dir $ZORV_TEST_PULSE_SERVER\"'"));
        started >> pid_ >> dir_ >> server_;
        if (!server_.empty())
            ::setenv("PULSE_SERVER", server_.c_str(), 1);
    }
    ~PrivateServer()
    {
        stop();
        std::error_code ignored;
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ignored);
        ::setenv("PULSE_SERVER", std::getenv("ZORV_TEST_PULSE_SERVER"), 1);
    }
    bool running() const { return !server_.empty() && pid_ > 0; }
    const std::string& address() const { return server_; }
    // Ends the daemon and waits until it has: it removes its socket from the
    // folder as it goes, which must not meet the folder's removal.
    void stop()
    {
        if (pid_ > 0 && ::kill(pid_, SIGTERM) == 0) {
            ::kill(pid_, SIGCONT); // a paused daemon ends only once it runs

            for (int i = 0; i < 1000 && !ended(pid_); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = 0;
    }
    // Stops the daemon where it is (SIGSTOP), as a hung server; resume() lets it go on.
    bool pause() { return pid_ > 0 && ::kill(pid_, SIGSTOP) == 0; }
    bool resume() { return pid_ > 0 && ::kill(pid_, SIGCONT) == 0; }

private:
    // Gone, or a zombie that its parent (not this process) has yet to reap.
    static bool ended(pid_t pid)
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            return true;
        const std::size_t name = line.rfind(')');
        return name == std::string::npos || name + 2 >= line.size() || line[name + 2] == 'Z' || line[name + 2] == 'X';
    }

    pid_t pid_ = 0;
    std::string dir_;
    std::string server_;
};

class PulsePlayback : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("ZORV_TEST_PULSE_SERVER"))
            GTEST_SKIP() << "no test PulseAudio daemon (ZORV_TEST_PULSE_SERVER is not set)";
        folder_ = std::make_unique<TempFolder>();
        defaults_ = std::make_unique<platform::UserDefaults>(*folder_ / "settings.json");
        devices = std::make_unique<AudioDevices>(platform::AudioOutputSystem::pulse(), *defaults_);
        engine = std::make_unique<PlaybackEngine>(*devices, platform::AudioOutputSystem::pulse());
        client = std::make_shared<RecordingClient>();
    }
    void TearDown() override
    {
        engine.reset();
        devices.reset();
        defaults_.reset();
        folder_.reset();
    }

    const AudioOutputDevice* output(const std::string& uid) const
    {
        const auto& list = devices->outputs.peek();
        const auto found = std::find_if(list.begin(), list.end(), [&](const auto& d) { return d.uid == uid; });
        return found == list.end() ? nullptr : &*found;
    }

    std::unique_ptr<TempFolder> folder_;
    std::unique_ptr<platform::UserDefaults> defaults_;

public:
    std::unique_ptr<AudioDevices> devices;
    std::unique_ptr<PlaybackEngine> engine;
    std::shared_ptr<RecordingClient> client;
};

AudioEditorBuffer sine(int64_t frames, int64_t channels, int64_t rate, float amplitude)
{
    SampleVector samples(static_cast<std::size_t>(frames * channels));
    for (int64_t f = 0; f < frames; ++f)
        for (int64_t c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(f * channels + c)]
                = amplitude * std::sin(2 * std::numbers::pi_v<float> * 440.0f * static_cast<float>(f) / static_cast<float>(rate));
    return AudioEditorBuffer(std::move(samples), channels, rate);
}

// A PulseAudio daemon of the test's own, with a client, a device list and an
// engine of their own on it.
class PulseDevices : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("ZORV_TEST_PULSE_SERVER"))
            GTEST_SKIP() << "no test PulseAudio daemon (ZORV_TEST_PULSE_SERVER is not set)";
        server = std::make_unique<PrivateServer>();
        ASSERT_TRUE(server->running()) << "the private PulseAudio daemon did not start";
        system = std::make_unique<platform::PulseOutputSystem>();
        defaults_ = std::make_unique<platform::UserDefaults>(folder_ / "settings.json");
        devices = std::make_unique<AudioDevices>(*system, *defaults_);
        engine = std::make_unique<PlaybackEngine>(*devices, *system);
    }
    void TearDown() override
    {
        engine.reset();
        devices.reset();
        defaults_.reset();
        system.reset();
        server.reset();
    }

    std::optional<uint32_t> idOf(const std::string& uid) const
    {
        for (const AudioOutputDevice& device : devices->outputs.peek())
            if (device.uid == uid)
                return device.id;
        return std::nullopt;
    }

    TempFolder folder_;
    std::unique_ptr<platform::UserDefaults> defaults_;

public:
    std::unique_ptr<PrivateServer> server;
    std::unique_ptr<platform::PulseOutputSystem> system;
    std::unique_ptr<AudioDevices> devices;
    std::unique_ptr<PlaybackEngine> engine;
    const std::shared_ptr<RecordingClient> client = std::make_shared<RecordingClient>();
};

} // namespace

TEST_F(PulsePlayback, ListsTheSinksWithTheirDescriptionsAndTheDefault)
{
    const AudioOutputDevice* a = output("zorv_test_a");
    const AudioOutputDevice* b = output("zorv_test_b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->name, "Zorv Test Output A");
    EXPECT_EQ(b->name, "Zorv Test Output B");
    // The server moves an idle sink between its two rates to suit the stream
    // that starts on it, and other programs play on these sinks meanwhile.
    for (const AudioOutputDevice* device : {a, b})
        EXPECT_TRUE(device->sampleRate == 44100 || device->sampleRate == 48000) << device->sampleRate;
    // No test changes the shared server's default.
    EXPECT_EQ(devices->defaultOutputID.peek(), a->id);

    devices->selectedUID.set("zorv_test_b");
    EXPECT_EQ(devices->resolvedDeviceID(), output("zorv_test_b")->id);
}


TEST_F(PulsePlayback, AnUnpluggedChoiceResolvesAgainWhenItIsBack)
{
    TestSink sink;
    ASSERT_TRUE(sink.plug());
    ASSERT_TRUE(runMainLoopUntil([&] { return output(sink.name()) != nullptr; }));
    EXPECT_EQ(output(sink.name())->name, TestSink::description);
    devices->selectedUID.set(sink.name());
    ASSERT_TRUE(devices->resolvedDeviceID().has_value());

    int posts = 0;
    auto observation = platform::NotificationCenter::shared().observe(AudioDevices::didChange,
                                                                      [&](const void*) { ++posts; });
    sink.unplug();
    ASSERT_TRUE(runMainLoopUntil([&] { return !devices->resolvedDeviceID().has_value(); }));
    EXPECT_GE(posts, 1);
    EXPECT_EQ(devices->selectedUID.peek(), sink.name());

    ASSERT_TRUE(sink.plug());
    ASSERT_TRUE(runMainLoopUntil([&] { return devices->resolvedDeviceID().has_value(); }));
    EXPECT_EQ(devices->resolvedDeviceID(), output(sink.name())->id);
}

TEST_F(PulsePlayback, ASecondOnANullSinkReportsRisingPositionsThePeakAndTheEnd)
{
    const AudioEditorBuffer buffer = sine(44100 * 2, 2, 44100, 0.5f);
    engine->play(buffer, {22050, 66150}, 22050, false, 0, false, {}, std::nullopt, client);
    ASSERT_TRUE(engine->isPlaying());
    // A null sink that was idle may take up to two seconds to ask for audio.
    ASSERT_TRUE(runMainLoopUntil([&] { return client->sawNilPosition; }));

    // Positions that rise through the range, never back and never past its
    // end. How many came and how far they got is not asked: they are told on
    // the main thread's timer, which a busy machine holds up.
    const std::vector<double>& positions = client->positions;
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.front(), 22050);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_GE(std::set<double>(positions.begin(), positions.end()).size(), 3u) << "the position did not rise";
    EXPECT_LE(positions.back(), 66150);
    EXPECT_NEAR(*std::max_element(client->peaks.begin(), client->peaks.end()), 0.5f, 0.01f);
    EXPECT_EQ(client->calls.back(), "nil");
    EXPECT_FALSE(engine->isPlaying());
}

TEST_F(PulsePlayback, ALoopPlaysPastItsEndAndWraps)
{
    const AudioEditorBuffer buffer = sine(48000, 1, 48000, 0.25f);
    engine->play(buffer, {1000, 5800}, 1000, true, 480, true, {}, std::nullopt, client);
    ASSERT_TRUE(engine->isPlaying());
    const auto wrapped = [&] {
        const auto& p = client->positions;
        return std::adjacent_find(p.begin(), p.end(), [](double a, double b) { return b < a; }) != p.end();
    };
    ASSERT_TRUE(runMainLoopUntil(wrapped));
    EXPECT_TRUE(engine->isPlaying());
    for (double position : client->positions) {
        EXPECT_GE(position, 1000);
        EXPECT_LE(position, 5800);
    }
    engine->stop();
    EXPECT_EQ(client->calls.back(), "nil");
}

TEST_F(PulsePlayback, PlayingOnAChosenSinkThatIsUnpluggedStopsAndReleasesTheOutput)
{
    TestSink sink;
    ASSERT_TRUE(sink.plug());
    ASSERT_TRUE(runMainLoopUntil([&] { return output(sink.name()) != nullptr; }));
    devices->selectedUID.set(sink.name());
    const AudioEditorBuffer buffer = sine(48000 * 5, 2, 48000, 0.25f);
    engine->play(buffer, {0, 48000 * 5}, 0, false, 0, false, {}, std::nullopt, client);
    ASSERT_TRUE(engine->isPlaying());
    EXPECT_EQ(engine->outputDeviceID(), devices->resolvedDeviceID());

    sink.unplug();
    ASSERT_TRUE(runMainLoopUntil([&] { return !engine->hasOutput(); }));
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_TRUE(client->sawNilPosition);
}

// A server that accepts and never answers: the device list comes back (the
// editor's window shows) with nothing in it, and Play says why.
TEST(PulseHungServer, TheListComesBackEmptyAndPlaySaysWhy)
{
    SilentSoundServer server;
    ASSERT_FALSE(server.address().empty());
    ScopedEnvironment pulseServer("PULSE_SERVER", server.address());
    const TempFolder folder;
    const std::filesystem::path file = folder / "settings.json";
    {
        HangGuard guard("the device list and Play on a server that never answers", HangGuard::fewDeadlinesLimit);
        platform::PulseOutputSystem system;
        platform::UserDefaults defaults(file);
        AudioDevices devices(system, defaults);
        EXPECT_TRUE(devices.outputs.peek().empty());
        EXPECT_EQ(devices.defaultOutputID.peek(), 0u);

        std::vector<std::string> lines;
        platform::ScopedLogSink log([&](std::string_view line) { lines.emplace_back(line); });
        PlaybackEngine engine(devices, system);
        const auto client = std::make_shared<RecordingClient>();
        engine.play(sine(4800, 1, 48000, 0.25f), {0, 4800}, 0, false, 0, false, {}, std::nullopt, client);
        EXPECT_FALSE(engine.isPlaying());
        EXPECT_EQ(client->calls, (std::vector<std::string>{"nil", "started"}));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind(PlaybackEngine::failurePrefix, 0), 0u) << lines[0];
    }
}

TEST_F(PulseDevices, AStoppedServerLeavesTheListAndTheDefault)
{
    const std::vector<AudioOutputDevice> outputs = devices->outputs.peek();
    const uint32_t defaultID = devices->defaultOutputID.peek();
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].uid, "zorv_test_a");
    EXPECT_EQ(defaultID, outputs[0].id);
    int posts = 0;
    auto observation = platform::NotificationCenter::shared().observe(AudioDevices::didChange,
                                                                      [&](const void*) { ++posts; });

    server->stop();
    ASSERT_TRUE(runMainLoopUntil([&] { return posts > 0; }));
    EXPECT_EQ(devices->outputs.peek(), outputs);
    EXPECT_EQ(devices->defaultOutputID.peek(), defaultID);
    devices->refresh();
    EXPECT_EQ(devices->outputs.peek(), outputs);
    EXPECT_EQ(devices->defaultOutputID.peek(), defaultID);
}

// The default sink is the whole server's: this test changes it on a daemon
// of its own, so the tests playing on the shared one meanwhile never see it
// change and need not wait for this one.
TEST_F(PulseDevices, WithoutAChoiceThePlayAfterADefaultChangeSoundsOnTheNewDefault)
{
    const AudioEditorBuffer buffer = sine(48000 * 5, 2, 48000, 0.25f);
    engine->play(buffer, {0, 48000 * 5}, 0, false, 0, false, {}, std::nullopt, client);
    ASSERT_TRUE(engine->isPlaying());
    ASSERT_EQ(sinksOfOurStreams(server->address()), "zorv_test_a");

    pactl(server->address(), "set-default-sink zorv_test_b");
    ASSERT_TRUE(runMainLoopUntil([&] { return idOf("zorv_test_b") && devices->defaultOutputID.peek() == *idOf("zorv_test_b"); }));
    engine->stop();
    engine->play(buffer, {0, 48000 * 5}, 0, false, 0, false, {}, std::nullopt, client);
    ASSERT_TRUE(engine->isPlaying());
    EXPECT_EQ(sinksOfOurStreams(server->address()), "zorv_test_b");
    engine->stop();
}

// The server stopped (SIGSTOP) after the list was read: reading it again and
// starting a stream come back, the list keeps what it had, and once the
// server runs again the next Play sounds.
TEST_F(PulseDevices, AStoppedServerFreezesNothingAndTheNextPlayAfterItRunsAgainSounds)
{
    const std::vector<AudioOutputDevice> outputs = devices->outputs.peek();
    ASSERT_EQ(outputs.size(), 2u);
    const AudioEditorBuffer buffer = sine(48000 * 5, 2, 48000, 0.25f);

    ASSERT_TRUE(server->pause());
    {
        HangGuard guard("the device list and Play on a stopped server", HangGuard::fewDeadlinesLimit);
        platform::ScopedLogSink quiet([](std::string_view) {});
        devices->refresh();
        EXPECT_EQ(devices->outputs.peek(), outputs);
        engine->play(buffer, {0, 48000 * 5}, 0, false, 0, false, {}, std::nullopt, client);
        EXPECT_FALSE(engine->isPlaying());
        EXPECT_TRUE(client->sawNilPosition);
    }
    EXPECT_EQ(devices->outputs.peek(), outputs);

    ASSERT_TRUE(server->resume());
    engine->play(buffer, {0, 48000 * 5}, 0, false, 0, false, {}, std::nullopt, client);
    EXPECT_TRUE(engine->isPlaying());
    EXPECT_EQ(sinksOfOurStreams(server->address()), "zorv_test_a");
    engine->stop();
}
