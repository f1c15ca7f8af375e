/*
 * Checks the editing commands of AudioEditorModel by loading small synthetic buffers, running one
 * command and comparing samples, cursor, selection, markers, undo history and reported length
 * changes. Buffers hold values derived from the frame index, so the expected vectors show directly
 * which frames were moved, dropped or repeated. The clipboard is static and outlives a load, which
 * lets a test copy from one document and paste into the next; it must therefore be emptied around
 * each test. State is read with peek(), and frame ranges are half-open throughout.
 */
#include "ModelTestSupport.h"

#include "audio/buffer/Decibel.h"
#include "dsp/eq/EqSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace zorv {
namespace {

// Interleaved samples of a buffer as a plain vector, for comparisons.
std::vector<float> samplesOf(const AudioEditorBuffer& audio)
{
    return {audio.samples().begin(), audio.samples().end()};
}

// A buffer whose frame f holds f + 1 in every channel (so no frame is silent).
AudioEditorBuffer countingBuffer(int64_t frames, int64_t channels, int64_t rate)
{
    SampleVector samples(static_cast<std::size_t>(frames * channels));
    // Samples are interleaved, so i / channels is the frame: with two channels, indices 2 and 3
    // both belong to frame 1 and get the value 2.
    for (int64_t i = 0; i < frames * channels; ++i)
        samples[static_cast<std::size_t>(i)] = static_cast<float>(i / channels + 1);
    return AudioEditorBuffer(std::move(samples), channels, rate);
}

// Builds a sine that is identical in each channel and peaks at 0.5. The integer division i /
// channels happens before the conversion to double, which keeps the samples of one frame equal.
AudioEditorBuffer sineBuffer(int64_t frames, int64_t channels, int64_t rate)
{
    SampleVector samples(static_cast<std::size_t>(frames * channels));
    for (int64_t i = 0; i < frames * channels; ++i)
        samples[static_cast<std::size_t>(i)] = static_cast<float>(0.5 * std::sin(0.01 * static_cast<double>(i / channels)));
    return AudioEditorBuffer(std::move(samples), channels, rate);
}

// Gives each test a fresh model and records the length changes it reports. The sandbox is declared
// before the model and so is destroyed after it.
struct CommandsFixture : ::testing::Test {
    void SetUp() override
    {
        AudioEditorModel::clipboard.clear();
        model = sandbox.makeModel();
        // Loading does not call this, so the list holds edits only and a test can load several
        // times before counting.
        model->onAudioChanged = [this](const AudioEditorBuffer&, const AudioEditorLengthChange& change) {
            changes.push_back(change);
        };
    }
    void TearDown() override { AudioEditorModel::clipboard.clear(); }

    // Replaces the model's document and starts with an empty undo history; the clipboard keeps its
    // contents.
    void load(AudioEditorBuffer audio, std::optional<FrameRange> selection = std::nullopt, int64_t cursor = 0,
              std::vector<int64_t> markers = {})
    {
        model->load(std::move(audio), std::move(markers), std::nullopt, selection, cursor);
    }

    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model;
    std::vector<AudioEditorLengthChange> changes;
};

TEST_F(CommandsFixture, GuardedCommandsDoNothing)
{
    // Commands that have nothing to work on, or would leave no audio, must return before
    // committing. A zero-frame buffer stands for a document without samples.
    const struct {
        const char* name;
        AudioEditorBuffer audio;
        std::optional<FrameRange> selection;
        std::function<void(AudioEditorModel&)> command;
    } cases[] = {
        {"cut of the whole file", test::rampBuffer(100), FrameRange{0, 100}, &AudioEditorModel::cut},
        {"delete of the whole file", test::rampBuffer(100), FrameRange{0, 100}, &AudioEditorModel::delete_},
        {"cut without selection", test::rampBuffer(100), std::nullopt, &AudioEditorModel::cut},
        {"paste with nothing copied", test::rampBuffer(100), std::nullopt, &AudioEditorModel::paste},
        {"fade in without selection", test::rampBuffer(100), std::nullopt, &AudioEditorModel::fadeIn},
        {"fade out without selection", test::rampBuffer(100), std::nullopt, &AudioEditorModel::fadeOut},
        {"silence without selection", test::rampBuffer(100), std::nullopt, &AudioEditorModel::silence},
        {"trim without selection", test::rampBuffer(100), std::nullopt, &AudioEditorModel::trim},
        {"reverse of no samples", AudioEditorBuffer(), std::nullopt, &AudioEditorModel::reverse},
        {"stereo from stereo", test::rampBuffer(100, 2), std::nullopt, &AudioEditorModel::convertToStereo},
        {"stereo from nothing", AudioEditorBuffer(), std::nullopt, &AudioEditorModel::convertToStereo},
        {"transparent equaliser", test::rampBuffer(100), std::nullopt,
         [](AudioEditorModel& m) { m.applyEq(EqSettings()); }},
    };
    for (const auto& c : cases) {
        load(c.audio, c.selection);
        // The copy shares its storage with the model's buffer, so the check after the command also
        // fails if identical samples were written to new storage.
        const AudioEditorBuffer before = model->buffer.peek();
        c.command(*model);
        EXPECT_TRUE(model->buffer.peek().sharesStorageWith(before)) << c.name;
        EXPECT_TRUE(model->undoStack.peek().empty()) << c.name;
        EXPECT_EQ(model->contentVersion.peek(), 0) << c.name;
        EXPECT_EQ(model->selection.peek(), c.selection) << c.name;
        // The list is not cleared between cases, so a change reported by one case also fails the
        // cases after it.
        EXPECT_TRUE(changes.empty()) << c.name;
    }
    // The whole file can still be copied.
    load(test::rampBuffer(100), FrameRange{0, 100});
    model->copy();
    // Stops the test here if nothing was copied, because the next line dereferences the contents.
    ASSERT_TRUE(AudioEditorModel::clipboard.contents());
    EXPECT_EQ(samplesOf(*AudioEditorModel::clipboard.contents()), samplesOf(test::rampBuffer(100)));
    EXPECT_TRUE(model->undoStack.peek().empty());
}

TEST_F(CommandsFixture, CutRemovesTheSelectionIntoTheClipboardAndUndoes)
{
    // The range 2 to 5 covers frames 2, 3 and 4. With two channels that is six samples, which
    // shows that positions count frames and not samples. The cursor starts at 7 so that its move
    // to the cut point is visible.
    load(test::rampBuffer(10, 2), FrameRange{2, 5}, 7);
    model->cut();
    EXPECT_EQ(samplesOf(model->buffer.peek()), (std::vector<float>{0, 0, 1, 1, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9}));
    ASSERT_TRUE(AudioEditorModel::clipboard.contents());
    const AudioEditorBuffer& clip = *AudioEditorModel::clipboard.contents();
    EXPECT_EQ(clip.channels, 2);
    EXPECT_EQ(samplesOf(clip), (std::vector<float>{2, 2, 3, 3, 4, 4}));
    EXPECT_EQ(model->cursorFrame.peek(), 2);
    EXPECT_EQ(model->selection.peek(), std::nullopt);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], AudioEditorLengthChange::removed({2, 5}));
    EXPECT_EQ(model->contentVersion.peek(), 1);

    model->undo();
    EXPECT_EQ(samplesOf(model->buffer.peek()), samplesOf(test::rampBuffer(10, 2)));
    EXPECT_EQ(model->selection.peek(), (FrameRange{2, 5}));
    // Undo returns to the version of the loaded audio, not to a new one.
    EXPECT_EQ(model->contentVersion.peek(), 0);
}

TEST_F(CommandsFixture, DeleteLeavesTheClipboardAlone)
{
    load(test::rampBuffer(10), FrameRange{0, 3});
    model->copy();
    // The clipboard still holds 0, 1, 2 from the first load. Had the delete written to it, it
    // would hold 4 to 8 instead.
    load(test::rampBuffer(10), FrameRange{4, 9});
    model->delete_();
    EXPECT_EQ(samplesOf(model->buffer.peek()), (std::vector<float>{0, 1, 2, 3, 9}));
    EXPECT_EQ(model->cursorFrame.peek(), 4);
    EXPECT_EQ(samplesOf(*AudioEditorModel::clipboard.contents()), (std::vector<float>{0, 1, 2}));
}

TEST_F(CommandsFixture, PasteConvertsTheClipToTheDocumentRate)
{
    // 441 frames copied at 44.1 kHz are 480 frames at 48 kHz.
    load(sineBuffer(441, 1, 44100), FrameRange{0, 441});
    model->copy();
    load(sineBuffer(1000, 1, 48000), std::nullopt, 100);
    model->paste();
    EXPECT_EQ(model->frameCount(), 1480);
    EXPECT_EQ(model->buffer.peek().sampleRate, 48000);
    // The pasted audio becomes the selection, measured in converted frames: 100 + 480 = 580, where
    // the cursor also ends.
    EXPECT_EQ(model->selection.peek(), (FrameRange{100, 580}));
    EXPECT_EQ(model->cursorFrame.peek(), 580);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], AudioEditorLengthChange::inserted(100, 480));
    // The clipboard keeps what was copied, at its own rate.
    EXPECT_EQ(AudioEditorModel::clipboard.contents()->sampleRate, 44100);
    EXPECT_EQ(AudioEditorModel::clipboard.contents()->frameCount(), 441);
}

TEST_F(CommandsFixture, PasteOfMonoIntoStereoCountsFrames)
{
    // Frames 1 and 2 hold the values 2 and 3, which are the clip.
    load(countingBuffer(4, 1, 1000), FrameRange{1, 3});
    model->copy();
    load(countingBuffer(5, 2, 1000), std::nullopt, 9); // a cursor past the end is held to it
    model->paste();
    EXPECT_EQ(model->buffer.peek().channels, 2);
    EXPECT_EQ(samplesOf(model->buffer.peek()),
              (std::vector<float>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 2, 2, 3, 3}));
    ASSERT_EQ(changes.size(), 1u);
    // The cursor is held to 5, and the length is two frames although four samples were added, one
    // copy of the mono clip per channel.
    EXPECT_EQ(changes[0], AudioEditorLengthChange::inserted(5, 2));
    EXPECT_EQ(model->selection.peek(), (FrameRange{5, 7}));
}

TEST_F(CommandsFixture, PasteOverASelectionReplacesItAndMovesMarkersInside)
{
    load(countingBuffer(10, 1, 1000), FrameRange{0, 10});
    model->copy();
    load(test::rampBuffer(2000), FrameRange{500, 1500}, 0, {100, 700, 1600});
    model->paste();
    EXPECT_EQ(model->frameCount(), 1010);
    EXPECT_EQ(model->selection.peek(), (FrameRange{500, 510}));
    EXPECT_EQ(model->cursorFrame.peek(), 510);
    // The marker at 100 lies before the range and stays. The one at 700 was inside and falls to
    // the start, 500. The one at 1600 shifts by the net change: 1600 - 1000 + 10 = 610.
    EXPECT_EQ(model->markerFrames.peek().inFileOrder(), (std::vector<int64_t>{100, 500, 610}));
    // Checks both seams: the last old frame before the clip, the first clip frame, and old frame
    // 1500 directly after the clip's ten frames.
    EXPECT_EQ(model->buffer.peek().sample(499, 0), 499.0f);
    EXPECT_EQ(model->buffer.peek().sample(500, 0), 1.0f);
    EXPECT_EQ(model->buffer.peek().sample(510, 0), 1500.0f);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], AudioEditorLengthChange::replaced({500, 1500}, 10));
}

TEST_F(CommandsFixture, TrimKeepsTheSelectionAndFitsTheView)
{
    load(test::rampBuffer(10000), FrameRange{2000, 3000}, 2500);
    // Moves the view away from its defaults, so that the reset to zoom 1 and to the middle of the
    // 1,000 remaining frames can be seen.
    model->zoom.set(8);
    model->centerFrame.set(2500);
    model->trim();
    EXPECT_EQ(model->frameCount(), 1000);
    EXPECT_EQ(model->buffer.peek().sample(0, 0), 2000.0f);
    EXPECT_EQ(model->cursorFrame.peek(), 0);
    EXPECT_EQ(model->selection.peek(), std::nullopt);
    EXPECT_EQ(model->zoom.peek(), 1.0);
    EXPECT_EQ(model->centerFrame.peek(), 500.0);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], AudioEditorLengthChange::kept({2000, 3000}));
}

TEST_F(CommandsFixture, RangeEditsWorkOnTheSelectionOrTheWholeFile)
{
    // The fades follow a quarter sine whose end points are the first and last selected frame. Over
    // three frames the gains are 0, sin(pi/4) and 1, so fading in 1, 2, 3 gives 0, about 1.414 and
    // 3.
    const struct {
        const char* name;
        std::optional<FrameRange> selection;
        void (AudioEditorModel::*command)();
        std::vector<float> expected;
    } cases[] = {
        {"silence", FrameRange{1, 3}, &AudioEditorModel::silence, {1, 0, 0, 4, 5}},
        {"reverse of a selection", FrameRange{1, 4}, &AudioEditorModel::reverse, {1, 4, 3, 2, 5}},
        {"reverse of the whole file", std::nullopt, &AudioEditorModel::reverse, {5, 4, 3, 2, 1}},
        {"fade in", FrameRange{0, 3}, &AudioEditorModel::fadeIn,
         {0, static_cast<float>(2 * std::sin(M_PI / 4)), 3, 4, 5}},
        {"fade out", FrameRange{2, 5}, &AudioEditorModel::fadeOut,
         {1, 2, 3, static_cast<float>(4 * std::sin(M_PI / 4)), 0}},
    };
    for (const auto& c : cases) {
        // Exactly one change is expected per case, so those of the previous case must go first.
        changes.clear();
        load(countingBuffer(5, 1, 1000), c.selection, 2);
        (model.get()->*c.command)();
        const auto got = samplesOf(model->buffer.peek());
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-6) << c.name << " sample " << i;
        EXPECT_EQ(model->selection.peek(), c.selection) << c.name;
        EXPECT_EQ(model->cursorFrame.peek(), 2) << c.name;
        EXPECT_EQ(model->undoStack.peek().size(), 1u) << c.name;
        ASSERT_EQ(changes.size(), 1u) << c.name;
        EXPECT_EQ(changes[0], AudioEditorLengthChange::none()) << c.name;
    }
}

TEST_F(CommandsFixture, StereoConversionDuplicatesTheChannel)
{
    load(countingBuffer(3, 1, 22050), FrameRange{1, 2}, 1);
    model->convertToStereo();
    EXPECT_EQ(model->buffer.peek().channels, 2);
    EXPECT_EQ(model->buffer.peek().sampleRate, 22050);
    EXPECT_EQ(samplesOf(model->buffer.peek()), (std::vector<float>{1, 1, 2, 2, 3, 3}));
    // The selection counts frames, so doubling the samples leaves it as it was.
    EXPECT_EQ(model->selection.peek(), (FrameRange{1, 2}));
    model->undo();
    EXPECT_EQ(model->buffer.peek().channels, 1);
}

TEST_F(CommandsFixture, EqualiserRendersIntoTheActiveRangeOnly)
{
    load(sineBuffer(4000, 1, 44100), FrameRange{2000, 4000});
    EqSettings louder;
    // A gain of 6 dB is a factor of about 2. The check below asks for more than 1.5, which leaves
    // room for the filter.
    louder.gainDb = 6;
    model->applyEq(louder);
    EXPECT_EQ(model->undoStack.peek().size(), 1u);
    const AudioEditorBuffer original = sineBuffer(4000, 1, 44100);
    // Frame 1999 is the last one before the selection and must match exactly, without tolerance.
    EXPECT_EQ(model->buffer.peek().sample(1999, 0), original.sample(1999, 0));
    // The sine is negative at frame 3500, so magnitudes are compared.
    EXPECT_GT(std::abs(model->buffer.peek().sample(3500, 0)), std::abs(original.sample(3500, 0)) * 1.5f);
}

TEST_F(CommandsFixture, ToggleEqTellsTheDocumentWithoutAnUndoStep)
{
    std::vector<bool> told;
    model->onEqChanged = [&](bool on) { told.push_back(on); };
    model->toggleEq();
    model->toggleEq();
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    EXPECT_FALSE(model->eqEnabled.peek());
    EXPECT_TRUE(model->undoStack.peek().empty());
}

// Runs without the fixture because it needs two models, and so clears the clipboard itself at both
// ends.
TEST(AudioClipboardTest, OneClipboardServesEveryDocument)
{
    AudioEditorModel::clipboard.clear();
    test::ModelSandbox sandbox;
    auto first = sandbox.makeModel();
    auto second = sandbox.makeModel();
    first->load(countingBuffer(6, 1, 1000), {}, std::nullopt, FrameRange{2, 4}, 0);
    second->load(countingBuffer(3, 1, 1000), {}, std::nullopt, std::nullopt, 3);
    first->copy();
    second->paste();
    EXPECT_EQ(samplesOf(second->buffer.peek()), (std::vector<float>{1, 2, 3, 3, 4}));
    // A clip without frames counts as nothing copied.
    AudioEditorModel::clipboard.set(AudioEditorBuffer(SampleVector(), 2, 1000));
    EXPECT_TRUE(AudioEditorModel::clipboard.isEmpty());
    // The first paste left its two frames selected. If the empty clip were pasted over them, they
    // would vanish and 3 frames would remain instead of 5.
    second->paste();
    EXPECT_EQ(second->frameCount(), 5);
    AudioEditorModel::clipboard.clear();
}

} // namespace
} // namespace zorv
