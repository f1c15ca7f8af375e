#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace zorv {
namespace {

// Every buffer the model holds: its own and those of every snapshot on both stacks.
std::vector<AudioEditorBuffer> heldBuffers(const AudioEditorModel& model)
{
    std::vector<AudioEditorBuffer> held{model.buffer.peek()};
    for (const auto* stack : {&model.undoStack.peek(), &model.redoStack.peek()})
        for (const auto& snapshot : *stack)
            if (snapshot.buffer)
                held.push_back(*snapshot.buffer);
    return held;
}

// One buffer per sample storage: the buffers that really cost memory.
std::vector<AudioEditorBuffer> distinctStorages(const std::vector<AudioEditorBuffer>& buffers)
{
    std::vector<AudioEditorBuffer> distinct;
    for (const auto& candidate : buffers) {
        const bool seen = std::any_of(distinct.begin(), distinct.end(),
                                      [&](const AudioEditorBuffer& b) { return b.sharesStorageWith(candidate); });
        if (!seen)
            distinct.push_back(candidate);
    }
    return distinct;
}

int64_t undoStackBytes(const AudioEditorModel& model)
{
    int64_t bytes = 0;
    for (const auto& snapshot : model.undoStack.peek())
        bytes += snapshot.audioBytes();
    return bytes;
}

// Ten light steps and one cut hold exactly one buffer beyond the model's own:
// the light steps carry no audio, and the cut's snapshot shares the samples
// that were loaded instead of copying them. Moving the cut between the stacks
// keeps it so.
TEST(AudioEditorModelHistoryMemory, LightStepsAndOneCutHoldOneExtraBuffer)
{
    test::ModelSandbox sandbox;
    auto model = sandbox.makeModel();
    const AudioEditorBuffer loaded = test::rampBuffer(10000, 2);
    model->load(loaded, {}, std::nullopt, std::nullopt, 0);

    for (int64_t i = 0; i < 3; ++i) {
        model->select(FrameRange{100 * i, 100 * i + 50});
        model->moveCursor(1000 + i); // leaves the selection: a step
        model->selectAll(false);
    }
    model->selectNone();
    ASSERT_EQ(model->undoStack.peek().size(), 10u);
    EXPECT_EQ(undoStackBytes(*model), 0);

    // Cut frames 2,000 ..< 3,000.
    const auto samples = loaded.samples();
    SampleVector kept(samples.begin(), samples.begin() + 2 * 2000);
    kept.insert(kept.end(), samples.begin() + 2 * 3000, samples.end());
    const AudioEditorBuffer edited(std::move(kept), 2, loaded.sampleRate);
    model->commit(edited, 2000, std::nullopt, AudioEditorLengthChange::removed({2000, 3000}));
    ASSERT_EQ(model->undoStack.peek().size(), 11u);

    const auto checkHistory = [&](const AudioEditorBuffer& current, const AudioEditorBuffer& other) {
        EXPECT_TRUE(model->buffer.peek().sharesStorageWith(current));
        const auto distinct = distinctStorages(heldBuffers(*model));
        ASSERT_EQ(distinct.size(), 2u);
        EXPECT_TRUE(distinct[0].sharesStorageWith(current));
        EXPECT_TRUE(distinct[1].sharesStorageWith(other));
    };
    {
        SCOPED_TRACE("after the cut");
        checkHistory(edited, loaded);
        // The byte rule counts the one extra buffer, 4 bytes per sample, once.
        EXPECT_EQ(undoStackBytes(*model), 4 * loaded.sampleCount());
    }
    model->undo();
    {
        SCOPED_TRACE("after undo");
        checkHistory(loaded, edited);
        EXPECT_EQ(undoStackBytes(*model), 0);
    }
    model->redo();
    {
        SCOPED_TRACE("after redo");
        checkHistory(edited, loaded);
        EXPECT_EQ(undoStackBytes(*model), 4 * loaded.sampleCount());
    }
}

// The address of every marker list the model holds, its own and each step's:
// one per storage, however many steps share it.
std::set<const int64_t*> markerStorages(const AudioEditorModel& model)
{
    std::set<const int64_t*> held{model.markerFrames.peek().inFileOrder().data()};
    for (const auto* stack : {&model.undoStack.peek(), &model.redoStack.peek()})
        for (const auto& snapshot : *stack)
            held.insert(snapshot.markers.inFileOrder().data());
    return held;
}

// A file of 100,000 markers: steps share the model's markers instead of each
// holding a copy of all of them, so a light step costs the same whatever the
// file holds, and undo and redo hand the kept lists back as they are.
TEST(AudioEditorModelHistoryMemory, StepsShareTheMarkersRatherThanCopyThem)
{
    test::ModelSandbox sandbox;
    auto model = sandbox.makeModel();
    constexpr int64_t frames = 100'000;
    std::vector<int64_t> markers(frames);
    for (int64_t i = 0; i < frames; ++i)
        markers[size_t(i)] = (i * 7919) % frames; // every frame once, not in order
    model->load(test::rampBuffer(frames), markers, std::nullopt, std::nullopt, 0);
    const int64_t* loaded = model->markerFrames.peek().inFileOrder().data();

    for (int64_t i = 0; i < 5; ++i) {
        model->select(FrameRange{100 * i, 100 * i + 50});
        model->selectNone();
    }
    ASSERT_EQ(model->undoStack.peek().size(), 10u);
    EXPECT_EQ(markerStorages(*model), std::set<const int64_t*>{loaded});

    // Cut frames 2,000 ..< 3,000: the markers move, once, into a list of their own.
    const auto samples = model->buffer.peek().samples();
    SampleVector kept(samples.begin(), samples.begin() + 2000);
    kept.insert(kept.end(), samples.begin() + 3000, samples.end());
    model->commit(AudioEditorBuffer(std::move(kept), 1, model->buffer.peek().sampleRate), 2000, std::nullopt,
                  AudioEditorLengthChange::removed({2000, 3000}));
    const int64_t* cut = model->markerFrames.peek().inFileOrder().data();
    EXPECT_EQ(markerStorages(*model), (std::set<const int64_t*>{loaded, cut}));

    model->undo();
    EXPECT_EQ(model->markerFrames.peek().inFileOrder().data(), loaded);
    EXPECT_EQ(model->markerFrames.peek().inFileOrder(), markers);
    EXPECT_EQ(markerStorages(*model), (std::set<const int64_t*>{loaded, cut}));
    model->redo();
    EXPECT_EQ(model->markerFrames.peek().inFileOrder().data(), cut);
    EXPECT_EQ(markerStorages(*model), (std::set<const int64_t*>{loaded, cut}));
}

// Installing audio of the same shape as the current one announces the buffer
// without comparing every sample; installing the very same storage does not.
TEST(AudioEditorModelHistoryMemory, BufferAnnouncesNewStorageOnly)
{
    test::ModelSandbox sandbox;
    auto model = sandbox.makeModel();
    model->load(test::rampBuffer(1000), {}, std::nullopt, std::nullopt, 0);

    int announced = 0;
    const auto observation = platform::withObservationTracking([&] { model->buffer.get(); }, [&] { ++announced; });
    model->commit(model->buffer.peek(), 0, std::nullopt, AudioEditorLengthChange::none());
    EXPECT_EQ(announced, 0);

    // A fade over the last frames: the same length, the start unchanged.
    AudioEditorBuffer faded = model->buffer.peek();
    faded.mutableSamples().back() = 0.0f;
    model->commit(faded, 0, std::nullopt, AudioEditorLengthChange::none());
    EXPECT_EQ(announced, 1);
    model->undo();
    EXPECT_EQ(model->buffer.peek(), test::rampBuffer(1000));
    EXPECT_EQ(model->redoStack.peek().back().buffer, faded);
}

} // namespace
} // namespace zorv
