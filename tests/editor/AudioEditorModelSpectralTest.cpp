/*
 * Follows the model's spectral state and its analysis through loading, editing and undo. With
 * spectral mode on and audio loaded, the model makes a state with its own id and starts an
 * analysis that finishes later, so the tests run the main loop until spectralAnalyzing is false.
 * The result carries the id of the state it was made for, which lets a result for a replaced state
 * be told apart and dropped.
 */
#include "ModelTestSupport.h"

#include "platform/threads/Dispatch.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace zorv {
namespace {

// A mono sine at half of full scale. A step of 0.05 radians per frame at 44100 frames a second is
// a tone of about 351 Hz. The phase is computed in double from the index, so no rounding error
// builds up along the buffer.
AudioEditorBuffer toneBuffer(int64_t frames)
{
    SampleVector samples(static_cast<std::size_t>(frames));
    for (int64_t i = 0; i < frames; ++i)
        samples[static_cast<std::size_t>(i)] = static_cast<float>(0.5 * std::sin(0.05 * static_cast<double>(i)));
    return AudioEditorBuffer(std::move(samples), 1, 44100);
}

TEST(AudioEditorModelSpectralTest, NothingWithoutModeOrAudio)
{
    test::ModelSandbox sandbox;
    auto model = sandbox.makeModel();
    model->spectralEnabled.set(true);
    model->syncSpectral(); // empty buffer
    EXPECT_FALSE(model->spectral.peek());
    EXPECT_FALSE(model->spectralAnalyzing);

    model->spectralEnabled.set(false);
    model->load(toneBuffer(4096), {}, std::nullopt, std::nullopt, 0);
    EXPECT_FALSE(model->spectral.peek());
}

// The load already creates the state because the mode was switched on before it. Further syncs
// must keep its id and revision and must not start a second analysis.
TEST(AudioEditorModelSpectralTest, TwoSyncsMakeOneStateAndOneAnalysis)
{
    test::ModelSandbox sandbox;
    auto model = sandbox.makeModel();
    model->spectralEnabled.set(true);
    model->load(toneBuffer(8192), {}, std::nullopt, std::nullopt, 0);
    ASSERT_TRUE(model->spectral.peek());
    const int64_t id = model->spectral.peek()->id;
    const int64_t revision = model->spectralRevision.peek();
    model->syncSpectral();
    model->syncSpectral();
    EXPECT_EQ(model->spectral.peek()->id, id);
    EXPECT_EQ(model->spectralRevision.peek(), revision);

    int deliveries = 0;
    auto watch = platform::withObservationTracking([&] { (void)model->spectralAnalysis.get(); }, [&] { ++deliveries; });
    ASSERT_TRUE(test::runMainLoopUntil([&] { return !model->spectralAnalyzing; }));
    ASSERT_TRUE(model->spectralAnalysis.peek());
    EXPECT_EQ(model->spectralAnalysis.peek()->stateID(), id);
    EXPECT_EQ(deliveries, 1);
    // Once current, syncing again starts nothing.
    model->syncSpectral();
    EXPECT_FALSE(model->spectralAnalyzing);
}

TEST(AudioEditorModelSpectralTest, AStaleAnalysisIsDroppedAndTheNewStateAnalysed)
{
    test::ModelSandbox sandbox;
    auto model = sandbox.makeModel();
    model->spectralEnabled.set(true);
    model->load(toneBuffer(8192), {}, std::nullopt, std::nullopt, 0);
    const int64_t first = model->spectral.peek()->id;
    // The edit below has to arrive while this analysis is pending, or there would be no stale
    // result to drop.
    ASSERT_TRUE(model->spectralAnalyzing);

    // An edit replaces the state while the first analysis runs.
    model->commit(toneBuffer(4096), 0, std::nullopt, AudioEditorLengthChange::removed({4096, 8192}));
    const int64_t second = model->spectral.peek()->id;
    ASSERT_NE(second, first);

    std::vector<int64_t> delivered;
    auto record = [&] {
        if (const auto& analysis = model->spectralAnalysis.peek())
            delivered.push_back(analysis->stateID());
    };
    platform::ObservationHandle watch;
    // Arms itself again after each change so that later deliveries are recorded too. The renewal
    // is handed to onMain instead of being called directly from the change callback.
    std::function<void()> track = [&] {
        watch = platform::withObservationTracking([&] { (void)model->spectralAnalysis.get(); }, [&] {
            record();
            platform::onMain(track);
        });
    };
    track();
    ASSERT_TRUE(test::runMainLoopUntil(
        [&] { return !model->spectralAnalyzing && model->spectralAnalysis.peek(); }));
    EXPECT_EQ(model->spectralAnalysis.peek()->stateID(), second);
    // The final value alone would not reveal a stale result that was delivered and then replaced;
    // the recorded ids would.
    EXPECT_EQ(std::count(delivered.begin(), delivered.end(), first), 0);
}

TEST(AudioEditorModelSpectralTest, UndoPutsBackTheSnapshotsState)
{
    test::ModelSandbox sandbox;
    auto model = sandbox.makeModel();
    model->spectralEnabled.set(true);
    model->load(toneBuffer(8192), {}, std::nullopt, std::nullopt, 0);
    // Copied by value, since the commits and the undo below replace the state held by the model.
    const auto before = *model->spectral.peek();
    // A spectral commit keeps the state's id; a cut discards the mask.
    model->commit(model->buffer.peek(), 0, std::nullopt, AudioEditorLengthChange::none(), before);
    EXPECT_EQ(model->spectral.peek()->id, before.id);
    EXPECT_EQ(model->spectral.peek()->generation, model->generation.peek());
    model->commit(toneBuffer(100), 0, std::nullopt, AudioEditorLengthChange::removed({100, 8192}));
    EXPECT_NE(model->spectral.peek()->id, before.id);
    model->undo();
    EXPECT_EQ(model->spectral.peek()->id, before.id);
    // The id and mask return from the snapshot, but the generation must equal the model's current
    // one.
    EXPECT_EQ(model->spectral.peek()->generation, model->generation.peek());
    EXPECT_EQ(model->spectral.peek()->mask, before.mask);
    // Lets a running analysis finish before the model and sandbox are destroyed.
    test::runMainLoopUntil([&] { return !model->spectralAnalyzing; });
}

} // namespace
} // namespace zorv
