// The engine over a sound server in memory: the test renders the stream's
// cycles itself and lets the main loop run the ticks.
#include "FakeAudioOutputSystem.h"
#include "RecordingClient.h"
#include "RenderTestSupport.h"

#include "playback/AudioDevices.h"
#include "playback/PlaybackEngine.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/system/Log.h"
#include "support/MainLoop.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using namespace zorv;
using namespace zorv::test;

namespace {

class PlaybackEngineTest : public testing::Test {
protected:
    PlaybackEngineTest()
        : defaults_(folder_ / "settings.json")
    {
        system.sinkList = std::vector<platform::AudioSink>{{1, "sink.a", "A", 44100}, {2, "sink.b", "B", 48000}};
        system.defaultSink = 1;
        devices = std::make_unique<AudioDevices>(system, defaults_);
        engine = std::make_unique<PlaybackEngine>(*devices, system);
        client = std::make_shared<RecordingClient>();
    }
    ~PlaybackEngineTest() override
    {
        engine.reset();
        devices.reset();
    }

    void play(const AudioEditorBuffer& buffer, FrameRange range, int64_t start, bool loop = false,
              int64_t crossfade = 0, std::optional<EqSettings> eq = std::nullopt)
    {
        engine->play(buffer, range, start, loop, crossfade, false, {}, eq, client);
    }
    // Waits for the next tick's position report.
    bool nextTick()
    {
        const std::size_t before = client->calls.size();
        return runMainLoopUntil([&] { return client->calls.size() > before; });
    }

    TempFolder folder_;
    platform::UserDefaults defaults_;

public:
    FakeAudioOutputSystem system;
    std::unique_ptr<AudioDevices> devices;
    std::unique_ptr<PlaybackEngine> engine;
    std::shared_ptr<RecordingClient> client;
};

} // namespace

TEST_F(PlaybackEngineTest, PlayReportsTheStartFrameThenStarted)
{
    play(indexBuffer(1000, 2), {100, 900}, 250);
    EXPECT_TRUE(engine->isPlaying());
    EXPECT_TRUE(engine->isPlayingFor(*client));
    EXPECT_EQ(client->calls, (std::vector<std::string>{"position", "started"}));
    EXPECT_EQ(client->positions, std::vector<double>{250});
    ASSERT_NE(system.stream, nullptr);
    EXPECT_EQ(system.stream->request.channels, 2);
    EXPECT_EQ(system.stream->request.sampleRate, 48000);
    EXPECT_EQ(system.stream->request.sinkName, std::nullopt); // the system default
    std::vector<float> out = system.stream->render(2);
    EXPECT_EQ(out, (std::vector<float>{500, 501, 502, 503}));
}

TEST_F(PlaybackEngineTest, StartFramesAreHeldInsideTheRange)
{
    struct Case {
        FrameRange range;
        int64_t start, expected;
    };
    const Case cases[] = {
        {{100, 200}, 250, 199}, // at or beyond the end: the last frame
        {{100, 200}, 200, 199},
        {{100, 200}, -5, 0},    // negative: frame 0, before the range, which plays on from there
        {{100, 200}, 40, 40},
        {{0, 2000}, 10, 10},    // a range beyond the buffer is held to it
        {{900, 5000}, 4000, 999},
    };
    for (const Case& c : cases) {
        client->positions.clear();
        play(indexBuffer(1000, 1), c.range, c.start);
        EXPECT_EQ(client->positions, std::vector<double>{static_cast<double>(c.expected)})
            << c.range.lower << ".." << c.range.upper << " from " << c.start;
        EXPECT_EQ(system.stream->render(1), std::vector<float>{static_cast<float>(c.expected)});
    }
}

TEST_F(PlaybackEngineTest, NothingToPlayStillEndsWithStarted)
{
    const AudioEditorBuffer buffer = indexBuffer(1000, 1);
    for (FrameRange range : {FrameRange{10, 10}, FrameRange{2000, 3000}}) {
        client->calls.clear();
        play(buffer, range, 0);
        EXPECT_EQ(client->calls, std::vector<std::string>{"started"});
        EXPECT_FALSE(engine->isPlaying());
    }
    EXPECT_EQ(system.streamsOpened, 0);
}

TEST_F(PlaybackEngineTest, AnOutputThatCannotOpenIsLoggedAndReportedAsNotPlaying)
{
    std::vector<std::string> lines;
    platform::ScopedLogSink capture([&](std::string_view line) { lines.emplace_back(line); });
    system.openError = "Connection refused";
    play(indexBuffer(1000, 1), {0, 1000}, 0);
    EXPECT_EQ(lines, std::vector<std::string>{"Zorv Audio Editor: audio output failed: Connection refused"});
    EXPECT_EQ(client->calls, (std::vector<std::string>{"nil", "started"}));
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_FALSE(engine->hasOutput());

    lines.clear();
    AudioEditorBuffer noRate = indexBuffer(10, 1);
    noRate.sampleRate = 0;
    play(noRate, {0, 10}, 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Zorv Audio Editor: audio output failed: This audio format is not supported (playback format).");
}

TEST_F(PlaybackEngineTest, TheOutputIsReusedForTheSameFormatAndRemadeForAnother)
{
    play(indexBuffer(1000, 2), {0, 1000}, 0);
    play(indexBuffer(1000, 6), {0, 1000}, 0); // six channels play as two
    EXPECT_EQ(system.streamsOpened, 1);
    play(indexBuffer(1000, 1), {0, 1000}, 0); // a mono buffer makes a mono output
    EXPECT_EQ(system.streamsOpened, 2);
    EXPECT_EQ(system.stream->request.channels, 1);
}

TEST_F(PlaybackEngineTest, TicksReportTheHeardFrameBehindTheLatency)
{
    system.latencySeconds = 0.01; // 480 frames at 48 kHz
    play(indexBuffer(48000, 1), {1000, 40000}, 1000);
    EXPECT_EQ(engine->latencyFrames(), 480);
    system.stream->render(300);
    ASSERT_TRUE(nextTick());
    EXPECT_EQ(client->positions.back(), 1000) << "before the latency has passed the start frame is reported";
    system.stream->render(700);
    ASSERT_TRUE(nextTick());
    EXPECT_EQ(client->positions.back(), 1000 + 1000 - 480);
}

TEST_F(PlaybackEngineTest, AOneShotEndStopsAtTheNextTickWithTheLastPeak)
{
    play(constantBuffer(1000, 1, 0.5f), {0, 100}, 0);
    system.stream->render(128);
    client->calls.clear();
    ASSERT_TRUE(runMainLoopUntil([&] { return !engine->isPlaying(); }));
    EXPECT_EQ(client->calls, (std::vector<std::string>{"peak", "peak", "nil"}));
    EXPECT_EQ(client->peaks.back(), 0.0f);
    EXPECT_EQ(client->peaks[client->peaks.size() - 2], 0.5f);
    EXPECT_EQ(engine->client(), nullptr);
    EXPECT_TRUE(engine->hasOutput()) << "the output is kept for the idle period";
}

TEST_F(PlaybackEngineTest, ALoopWrapReportsHeardFramesBeforeTheStartFromTheLoopEnd)
{
    system.latencySeconds = 0.001; // 48 frames
    play(indexBuffer(48000, 1), {1000, 2000}, 1900, true);
    system.stream->render(100); // to the loop end
    ASSERT_TRUE(nextTick());
    EXPECT_EQ(client->positions.back(), 2000 - 48);
    system.stream->render(20); // wrapped: 1020 rendered, 972 heard, that is 28 before the start
    ASSERT_TRUE(nextTick());
    EXPECT_EQ(client->positions.back(), 2000 - 28);
    system.stream->render(100);
    ASSERT_TRUE(nextTick());
    EXPECT_EQ(client->positions.back(), 1120 - 48);
}

TEST_F(PlaybackEngineTest, CrossfadeAndFadesAreLimitedWhenInstalled)
{
    // A crossfade longer than the range start is cut to it: from frame 0 no crossfade.
    play(indexBuffer(100, 1), {0, 10}, 8, true, 50);
    EXPECT_EQ(system.stream->render(4), (std::vector<float>{8, 9, 0, 1}));
    // A crossfade longer than the range is cut to the range length.
    play(indexBuffer(100, 1), {50, 54}, 50, true, 20);
    const std::vector<float> out = system.stream->render(4);
    EXPECT_FLOAT_EQ(out[3], 49.0f); // the last frame is the frame before the start alone
}

TEST_F(PlaybackEngineTest, EditsWhilePlayingAnswerOnlyThePlayingClient)
{
    const AudioEditorBuffer buffer = indexBuffer(1000, 2);
    play(buffer, {0, 1000}, 0);
    RecordingClient stranger;

    EXPECT_FALSE(engine->replaceAudio(indexBuffer(999, 2), *client)) << "another length";
    EXPECT_FALSE(engine->replaceAudio(indexBuffer(1000, 2), stranger));
    EXPECT_EQ(system.stream->render(1), (std::vector<float>{0, 1}));
    EXPECT_TRUE(engine->replaceAudio(constantBuffer(1000, 2, 0.25f), *client));
    EXPECT_EQ(system.stream->render(1), (std::vector<float>{0.25f, 0.25f})) << "position kept";

    std::vector<float> in(4096, -1.0f), out(4096, -1.0f);
    EXPECT_FALSE(engine->readAnalyzer(stranger, in, out));
    EXPECT_EQ(in[0], -1.0f);

    EXPECT_FALSE(engine->setLooping(true, stranger));
    EXPECT_TRUE(engine->setLooping(true, *client));
    engine->updateLoop({2, 4}, 0, false);
    EXPECT_EQ(system.stream->render(3), (std::vector<float>{0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f}));
}

TEST_F(PlaybackEngineTest, UpdateLoopMovesTheRangeOfThePlayInProgress)
{
    play(indexBuffer(1000, 1), {0, 1000}, 500, true);
    system.stream->render(10); // next frame 510
    engine->updateLoop({505, 512}, 0, false);
    EXPECT_EQ(system.stream->render(4), (std::vector<float>{510, 511, 505, 506}));

    // A crossfade longer than the new range is cut to its length: the zone is
    // the whole loop, whose last frame is the frame before its start.
    engine->updateLoop({505, 512}, 100, false);
    system.stream->render(4); // 507 ... 510
    EXPECT_FLOAT_EQ(system.stream->render(1)[0], 504.0f);

    // A range starting before frame 0 starts there.
    engine->updateLoop({-10, 3}, 0, false);
    EXPECT_EQ(system.stream->render(4), (std::vector<float>{0, 1, 2, 0}));
    // A position before the new range plays on from there; a range reaching
    // past the audio ends at its last frame.
    engine->updateLoop({997, 5000}, 0, false);
    EXPECT_EQ(system.stream->render(3), (std::vector<float>{1, 2, 3}));
    engine->updateLoop({997, 5000}, 0, false);
    engine->setLooping(true, *client);
    std::vector<float> tail = system.stream->render(1000);
    EXPECT_EQ(std::vector<float>(tail.end() - 4, tail.end()), (std::vector<float>{997, 998, 999, 997}));
}

TEST_F(PlaybackEngineTest, TheAnalyserGivesTheNewestRingEntriesOfThisPlay)
{
    play(constantBuffer(10000, 1, 0.5f), {0, 10000}, 0, false, 0, EqSettings());
    std::vector<float> in(4096, -1.0f), out(4096, -1.0f);
    ASSERT_TRUE(engine->readAnalyzer(*client, in, out)); // nothing written yet: zeros
    EXPECT_EQ(std::count(in.begin(), in.end(), 0.0f), 4096);
    system.stream->render(1000);
    ASSERT_TRUE(engine->readAnalyzer(*client, in, out));
    EXPECT_EQ(std::count(in.begin(), in.end(), 0.5f), 1000);
    EXPECT_EQ(in.back(), 0.5f);
    EXPECT_EQ(out.back(), 0.5f);
    EXPECT_EQ(in[4096 - 1001], 0.0f);
    std::vector<float> none;
    EXPECT_TRUE(engine->readAnalyzer(*client, none, out));
}

TEST_F(PlaybackEngineTest, SetEqSwitchesTheTapOfThePlayInProgress)
{
    play(constantBuffer(10000, 1, 0.5f), {0, 10000}, 0);
    system.stream->render(100);
    std::vector<float> in(100, -1.0f), out(100, -1.0f);
    ASSERT_TRUE(engine->readAnalyzer(*client, in, out));
    EXPECT_EQ(in.back(), 0.0f) << "no tap without settings";
    engine->setEq(EqSettings(), *client);
    system.stream->render(100);
    ASSERT_TRUE(engine->readAnalyzer(*client, in, out));
    EXPECT_EQ(in.back(), 0.5f);
}

TEST_F(PlaybackEngineTest, ChoosingAnotherDeviceTearsTheOutputDownAndTheNextPlayBindsIt)
{
    play(indexBuffer(1000, 1), {0, 1000}, 0);
    ASSERT_TRUE(engine->hasOutput());
    devices->selectedUID.set("sink.b");
    EXPECT_FALSE(engine->hasOutput());
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_TRUE(client->sawNilPosition);
    play(indexBuffer(1000, 1), {0, 1000}, 0);
    EXPECT_EQ(system.stream->request.sinkName, "sink.b");
    EXPECT_EQ(engine->outputDeviceID(), 2u);

    devices->selectedUID.set("sink.b"); // the same device: the output stays
    EXPECT_TRUE(engine->hasOutput());
    EXPECT_TRUE(engine->isPlaying());
}

TEST_F(PlaybackEngineTest, WithoutAChoiceTheNextPlayFollowsTheSystemDefault)
{
    play(indexBuffer(1000, 1), {0, 1000}, 0);
    ASSERT_EQ(system.stream->sink, 1u);
    ASSERT_EQ(system.stream->request.sinkName, std::nullopt);

    // While playing, the server may move the stream along; it keeps playing.
    system.defaultSink = 2;
    system.announceChange();
    ASSERT_EQ(devices->defaultOutputID.peek(), 2u);
    EXPECT_TRUE(engine->isPlaying());
    EXPECT_TRUE(engine->hasOutput());

    // Stopped, then played: the output left on the former default is not reused.
    engine->stop();
    play(indexBuffer(1000, 1), {0, 1000}, 0);
    EXPECT_EQ(system.streamsOpened, 2);
    EXPECT_EQ(system.stream->sink, 2u);
    EXPECT_EQ(engine->outputDeviceID(), std::nullopt);

    // An output the server moved to the new default is reused.
    system.defaultSink = 1;
    system.announceChange();
    system.stream->sink = 1;
    engine->stop();
    play(indexBuffer(1000, 1), {0, 1000}, 0);
    EXPECT_EQ(system.streamsOpened, 2);
}

TEST_F(PlaybackEngineTest, AFailedStreamIsAConfigurationChange)
{
    play(indexBuffer(1000, 1), {0, 1000}, 0);
    system.stream->fail();
    EXPECT_FALSE(engine->hasOutput());
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_TRUE(client->sawNilPosition);
    play(indexBuffer(1000, 1), {0, 1000}, 0);
    EXPECT_EQ(system.streamsOpened, 2);
}

TEST_F(PlaybackEngineTest, StopReleasesTheSamplesAndAGoneClientIsSkipped)
{
    AudioEditorBuffer buffer = indexBuffer(1000, 1);
    play(buffer, {0, 1000}, 0);
    client.reset(); // the document went away
    engine->stop();
    EXPECT_FALSE(engine->isPlaying());
    // The engine no longer shares the samples: writing them makes no copy.
    const float* before = buffer.samples().data();
    buffer.mutableSamples()[0] = 1;
    EXPECT_EQ(buffer.samples().data(), before);
}
