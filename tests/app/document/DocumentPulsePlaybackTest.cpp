// Documents playing through the real engine on the test PulseAudio daemon's
// null sinks (skipped when ZORV_TEST_PULSE_SERVER is not set): the playhead
// and level follow the sound, a second document takes over, and the
// equaliser panel's analyser hears this document's audio and then decays
// over its silent polls.
#include "DocumentTestSupport.h"

#include "playback/AudioDevices.h"
#include "platform/sound/AudioOutputSystem.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <unistd.h>
#include <vector>

using namespace zorv;
using namespace zorv::test;

namespace {

// After playback stops the analyser is still polled for 90 silent polls
// (three seconds at 30 a second), then freezes.
constexpr int64_t silentPolls = 90;
// The poll's period: 30 a second.
constexpr int pollIntervalMs = 1000 / 30;

AudioEditorBuffer sine(int64_t frames, int64_t channels, int64_t rate, float amplitude)
{
    SampleVector samples(static_cast<std::size_t>(frames * channels));
    for (int64_t f = 0; f < frames; ++f)
        for (int64_t c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(f * channels + c)] =
                amplitude * std::sin(2 * std::numbers::pi_v<float> * 440.0f * static_cast<float>(f) / static_cast<float>(rate));
    return AudioEditorBuffer(std::move(samples), channels, rate);
}

class DocumentPulse : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("ZORV_TEST_PULSE_SERVER"))
            GTEST_SKIP() << "no test PulseAudio daemon (ZORV_TEST_PULSE_SERVER is not set)";
        defaultsFile_ = folder.path("defaults.json");
        defaults_ = std::make_unique<platform::UserDefaults>(defaultsFile_);
        devices_ = std::make_unique<AudioDevices>(platform::AudioOutputSystem::pulse(), *defaults_);
        engine_ = std::make_unique<PlaybackEngine>(*devices_, platform::AudioOutputSystem::pulse());
        player = std::make_unique<EnginePlayer>(*engine_);
    }
    void TearDown() override
    {
        documents.clear();
        player.reset();
        engine_.reset();
        devices_.reset();
        defaults_.reset();
    }
    std::shared_ptr<AudioDocument> open(const AudioEditorBuffer& buffer, const std::string& name)
    {
        auto document = AudioDocument::create(*player, folder.defaults());
        document->read(folder.writeWav(name, buffer));
        document->makeWindowControllers({});
        documents.push_back(document);
        return document;
    }

    TestFolder folder;
    std::unique_ptr<EnginePlayer> player;
    std::vector<std::shared_ptr<AudioDocument>> documents;

private:
    std::filesystem::path defaultsFile_;
    std::unique_ptr<platform::UserDefaults> defaults_;
    std::unique_ptr<AudioDevices> devices_;
    std::unique_ptr<PlaybackEngine> engine_;
};

TEST_F(DocumentPulse, APlayedSelectionMovesThePlayheadRaisesTheLevelAndEndsByItself)
{
    auto document = open(sine(44100, 2, 44100, 0.5f), "tone.wav");
    AudioEditorModel& model = document->model();
    const FrameRange selected{4410, 4410 + 22050};
    model.selection.set(selected);
    // Every position the playhead was seen at, in order.
    std::vector<double> seen;
    model.onPreviewChanged(true);
    ASSERT_TRUE(document->ownPlaybackRunning());
    ASSERT_TRUE(model.previewPlaying.peek());
    ASSERT_TRUE(runMainLoopUntil([&] {
        const auto& playheads = model.playheads.peek();
        if (!playheads.empty() && (seen.empty() || playheads.front().frame != seen.back()))
            seen.push_back(playheads.front().frame);
        return !model.previewPlaying.peek();
    })) << "the playback did not end by itself";
    // It moves on through the selection, never back and never past its end.
    // How far it was seen to get is not asked: the engine tells the playhead
    // on the window's timer, which a busy machine (or the window waiting for
    // the sound server's list of sinks, as other programs plug theirs) may
    // hold through much of half a second of audio.
    ASSERT_GE(seen.size(), 3u) << "the playhead did not move on";
    EXPECT_EQ(seen.front(), double(selected.lower));
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "the playhead went back";
    EXPECT_LE(seen.back(), double(selected.upper));
    ASSERT_TRUE(model.maxLevel.peek().has_value());
    EXPECT_NEAR(*model.maxLevel.peek(), 0.5f, 0.02f);
    EXPECT_TRUE(model.playheads.peek().empty());
}

TEST_F(DocumentPulse, ASecondDocumentStartingStopsTheFirst)
{
    auto first = open(sine(48000 * 4, 1, 48000, 0.25f), "first.wav");
    auto second = open(sine(48000 * 4, 2, 48000, 0.25f), "second.wav");
    first->startPlayback();
    ASSERT_TRUE(runMainLoopUntil([&] { return !first->model().playheads.peek().empty(); }));
    second->startPlayback();
    EXPECT_FALSE(first->model().previewPlaying.peek());
    EXPECT_TRUE(first->model().playheads.peek().empty());
    EXPECT_TRUE(second->ownPlaybackRunning());
    second->close();
    EXPECT_FALSE(second->model().previewPlaying.peek());
}

TEST_F(DocumentPulse, TheAnalyserHearsThisDocumentThenDecaysForNinetyPollsAndFreezes)
{
    auto document = open(sine(48000 * 4, 2, 48000, 0.5f), "tone.wav");
    AudioEditorModel& model = document->model();
    model.toggleEq();
    // The poll runs from now on: six of its periods go by, and nothing
    // reaches the analyser before audio plays.
    ASSERT_TRUE(runMainLoopForTicks(pollIntervalMs, 6));
    EXPECT_EQ(document->eq().analyzerRevision.peek(), 0);

    document->startPlayback();
    ASSERT_TRUE(runMainLoopUntil([&] { return document->eqIdlePolls() == 0 && document->eq().analyzerRevision.peek() > 10; }));
    document->stopOwnPlayback();
    const int64_t atStop = document->eq().analyzerRevision.peek();
    // 90 polls at 30 a second take three seconds.
    ASSERT_TRUE(runMainLoopUntil([&] { return document->eqIdlePolls() >= silentPolls; }));
    EXPECT_EQ(document->eq().analyzerRevision.peek() - atStop, 2 * silentPolls);
    // Six more polls go by: frozen.
    ASSERT_TRUE(runMainLoopForTicks(pollIntervalMs, 6));
    EXPECT_EQ(document->eq().analyzerRevision.peek() - atStop, 2 * silentPolls);
}

} // namespace
