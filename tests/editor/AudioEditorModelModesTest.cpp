/*
 * Tests that slicing, loop editing and spectral painting exclude one another in the audio editor
 * model, and that switching between them loses no data and records no edit. The fixture loads a
 * fixed tone into a sandboxed model and records its loop-edit and spectral-preview callbacks, so
 * the tests can compare flags, undo stack and callback lists after using the toggles. Later tests
 * cover when clearing and resetting the spectral mask are offered, and how setting the whole
 * spectrum becomes one undoable edit. Spectral analysis can outlast a test body, so teardown
 * drives the main loop until it has ended.
 */
#include "ModelTestSupport.h"

#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace zorv {
namespace {

enum class Mode { none, slice, loop, spectral };

const char* modeName(Mode mode)
{
    switch (mode) {
    case Mode::none: return "none";
    case Mode::slice: return "slice";
    case Mode::loop: return "loop";
    case Mode::spectral: return "spectral";
    }
    return "?";
}

// The phase moves 0.05 radians per frame, about 351 Hz at 44100 Hz, with a peak of 0.5. Equal
// lengths give equal samples in separate storage, so a test can compare by content or by shared
// storage.
AudioEditorBuffer toneBuffer(int64_t frames)
{
    SampleVector samples(static_cast<std::size_t>(frames));
    for (int64_t i = 0; i < frames; ++i)
        samples[static_cast<std::size_t>(i)] = static_cast<float>(0.5 * std::sin(0.05 * static_cast<double>(i)));
    return AudioEditorBuffer(std::move(samples), 1, 44100);
}

struct ModesFixture : ::testing::Test {
    void SetUp() override
    {
        model = sandbox.makeModel();
        model->onEditLoopChanged = [this](bool on) { loopCalls.push_back(on); };
        model->onSpectralPreview = [this](const AudioEditorBuffer& audio) { previews.push_back(audio); };
        model->load(toneBuffer(8192), {}, std::nullopt, std::nullopt, 0);
    }
    void TearDown() override
    {
        // A running analysis holds a copy of the state; let it finish before the next test.
        test::runMainLoopUntil([this] { return !model->spectralAnalyzing; });
    }
    void toggle(Mode mode)
    {
        switch (mode) {
        case Mode::none: break;
        case Mode::slice: model->toggleSlicer(); break;
        case Mode::loop: model->toggleEditLoop(); break;
        case Mode::spectral: model->toggleSpectral(); break;
        }
    }
    // Reads the three flags separately in a fixed order, so two modes left on together give a
    // two-element list and fail the comparison with a single mode.
    std::vector<Mode> modesOn() const
    {
        std::vector<Mode> on;
        if (model->slicerEnabled.peek())
            on.push_back(Mode::slice);
        if (model->editLoopEnabled.peek())
            on.push_back(Mode::loop);
        if (model->spectralEnabled.peek())
            on.push_back(Mode::spectral);
        return on;
    }

    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model;
    std::vector<bool> loopCalls;
    std::vector<AudioEditorBuffer> previews;
};

TEST_F(ModesFixture, SwitchingAModeOnLeavesOnlyThatMode)
{
    for (const Mode from : {Mode::none, Mode::slice, Mode::loop, Mode::spectral}) {
        for (const Mode to : {Mode::slice, Mode::loop, Mode::spectral}) {
            // Toggling the same mode twice would switch it off. Four starts and three targets,
            // less the three equal pairs, leave nine switches.
            if (from == to)
                continue;
            // A fresh model per pair, so the undo stack and content version start from zero. SetUp
            // does not empty loopCalls; the clear below does, which also drops the true reported
            // when the starting mode is loop.
            SetUp();
            toggle(from);
            loopCalls.clear();
            toggle(to);
            EXPECT_EQ(modesOn(), std::vector<Mode>{to}) << modeName(from) << " -> " << modeName(to);
            // The document hears of every loop-edit change, and only of those.
            std::vector<bool> expectedCalls;
            if (from == Mode::loop)
                expectedCalls.push_back(false);
            if (to == Mode::loop)
                expectedCalls.push_back(true);
            EXPECT_EQ(loopCalls, expectedCalls) << modeName(from) << " -> " << modeName(to);
            // Switching it off again leaves nothing on.
            toggle(to);
            EXPECT_TRUE(modesOn().empty()) << modeName(from) << " -> " << modeName(to) << " -> off";
            EXPECT_TRUE(model->undoStack.peek().empty());
            EXPECT_EQ(model->contentVersion.peek(), 0);
            TearDown();
        }
    }
}

TEST_F(ModesFixture, LoopEditToggleAlwaysReportsAndClearsTheSearchMessage)
{
    // The notice is set anew before the second toggle, so switching on and switching off are each
    // shown to clear it.
    model->loopFindNotice.set("No loop found: the sound is too short or too quiet");
    model->toggleEditLoop();
    EXPECT_EQ(model->loopFindNotice.peek(), std::nullopt);
    model->loopFindNotice.set("x");
    model->toggleEditLoop();
    EXPECT_EQ(model->loopFindNotice.peek(), std::nullopt);
    EXPECT_EQ(loopCalls, (std::vector<bool>{true, false}));
    model->onEditLoopChanged = nullptr;
    model->toggleEditLoop(); // without a document it still switches
    EXPECT_TRUE(model->editLoopEnabled.peek());
}

TEST_F(ModesFixture, SlicesSurviveEverySwitch)
{
    model->sliceMode.set(AudioEditorSlicer::Mode::grid);
    model->sliceDivisions.set(4);
    // With an empty list, switching on fills it from the grid settings: 4 divisions give 4 slices.
    model->slices.set({});
    model->toggleSlicer(); // none yet: detected
    EXPECT_EQ(model->slices.peek().size(), 4u);

    // Two uneven slices: detecting again would give the four of the grid, so an overwrite would
    // show.
    const std::vector<FrameRange> handEdited{{0, 100}, {100, 8192}};
    model->slices.set(handEdited);
    model->toggleSpectral(); // slice mode off, slices kept
    EXPECT_FALSE(model->slicerEnabled.peek());
    EXPECT_EQ(model->slices.peek(), handEdited);
    model->toggleSlicer(); // back on: shown as they were, not detected again
    EXPECT_EQ(model->slices.peek(), handEdited);
    model->toggleEditLoop();
    model->toggleSlicer();
    EXPECT_EQ(model->slices.peek(), handEdited);
}

TEST_F(ModesFixture, SpectralOffDropsTheStrokeAndHandsBackTheAudio)
{
    model->toggleSpectral();
    ASSERT_TRUE(model->spectral.peek());
    const int64_t stateID = model->spectral.peek()->id;
    // The stroke and preview are planted directly, without pointer events. The preview equals the
    // document audio in content but has its own storage, so the check below can tell which of the
    // two was handed to the callback.
    model->spectralStroke = std::make_shared<AudioEditorSpectral::Stroke>(
        model->spectral.peek()->mask, AudioEditorSpectral::Brush::attenuate, 0.5f);
    model->spectralPreview = toneBuffer(8192);
    model->spectralBrushPoint.set(AudioEditorModel::Point{3, 4});
    model->toggleSpectral();
    EXPECT_FALSE(model->spectralStroke);
    EXPECT_FALSE(model->spectralPreview);
    EXPECT_EQ(model->spectralBrushPoint.peek(), std::nullopt);
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_TRUE(previews[0].sharesStorageWith(model->buffer.peek()));
    EXPECT_TRUE(model->undoStack.peek().empty());

    // Back on: the same state; off again without a preview: no callback.
    model->toggleSpectral();
    EXPECT_EQ(model->spectral.peek()->id, stateID);
    model->toggleSpectral();
    EXPECT_EQ(previews.size(), 1u);
}

TEST_F(ModesFixture, ClearAndResetFollowTheMask)
{
    EXPECT_FALSE(model->canClearSpectrum()); // spectral mode off
    EXPECT_FALSE(model->canResetSpectrum());
    model->toggleSpectral();
    auto& mask = *model->spectral.peek()->mask;

    const struct {
        const char* name;
        std::function<void(AudioEditorSpectral::Mask&)> paint;
        bool canClear;
        bool canReset;
    } cases[] = {
        {"nothing painted", [](AudioEditorSpectral::Mask& m) { std::fill(m.values.begin(), m.values.end(), 1.0f); },
         true, false},
        {"all cleared", [](AudioEditorSpectral::Mask& m) { std::fill(m.values.begin(), m.values.end(), 0.0f); },
         false, true},
        {"one cell painted",
         [](AudioEditorSpectral::Mask& m) {
             std::fill(m.values.begin(), m.values.end(), 1.0f);
             m.values[17] = 0.5f;
         },
         true, true},
    };
    for (const auto& c : cases) {
        c.paint(mask);
        // The cells are written directly, so the mask's uniform value has to be refreshed before
        // the model is asked. One cell at 0.5 among ones is neither all 0 nor all 1, so both
        // actions are offered.
        mask.updateUniform();
        EXPECT_EQ(model->canClearSpectrum(), c.canClear) << c.name;
        EXPECT_EQ(model->canResetSpectrum(), c.canReset) << c.name;
    }
}

TEST_F(ModesFixture, ClearAndResetNeedAudioAndAState)
{
    test::ModelSandbox emptySandbox;
    auto empty = emptySandbox.makeModel();
    empty->toggleSpectral();
    EXPECT_FALSE(empty->spectral.peek());
    EXPECT_FALSE(empty->canClearSpectrum()); // no samples
    EXPECT_FALSE(empty->canResetSpectrum()); // no state

    // With audio but no state yet, clearing is offered and resetting is not.
    model->spectralEnabled.set(true);
    EXPECT_FALSE(model->spectral.peek());
    EXPECT_TRUE(model->canClearSpectrum());
    EXPECT_FALSE(model->canResetSpectrum());
}

TEST_F(ModesFixture, SetSpectrumRendersTheWholeFileAsOneEdit)
{
    model->setSpectrum(0); // outside spectral mode
    EXPECT_TRUE(model->undoStack.peek().empty());

    model->toggleSpectral();
    const int64_t stateID = model->spectral.peek()->id;
    model->setSpectrum(1); // already all 1
    EXPECT_TRUE(model->undoStack.peek().empty());

    // An unfinished stroke must be dropped by the whole-mask edit rather than committed, so one
    // undo step is expected, not two.
    model->spectralStroke = std::make_shared<AudioEditorSpectral::Stroke>(
        model->spectral.peek()->mask, AudioEditorSpectral::Brush::attenuate, 0.5f);
    model->setSpectrum(0);
    EXPECT_FALSE(model->spectralStroke);
    ASSERT_EQ(model->undoStack.peek().size(), 1u);
    EXPECT_EQ(model->contentVersion.peek(), 1);
    const auto samples = model->buffer.peek().samples();
    const float loudest = std::abs(*std::max_element(samples.begin(), samples.end(),
                                                     [](float a, float b) { return std::abs(a) < std::abs(b); }));
    EXPECT_LT(loudest, 1e-6f);
    // The state carries on with the new mask, re-keyed to the new audio.
    ASSERT_TRUE(model->spectral.peek());
    EXPECT_EQ(model->spectral.peek()->id, stateID);
    EXPECT_EQ(model->spectral.peek()->generation, model->generation.peek());
    EXPECT_EQ(model->spectral.peek()->mask->uniform, 0.0f);
    EXPECT_FALSE(model->canClearSpectrum());
    EXPECT_TRUE(model->canResetSpectrum());

    // The document is silent by now, so the render must draw on what the state kept of the
    // original audio and not on the current samples.
    model->setSpectrum(1);
    EXPECT_EQ(model->undoStack.peek().size(), 2u);
    EXPECT_EQ(model->buffer.peek(), toneBuffer(8192)); // unity gains give the original back exactly
    // Undo brings the mask back along with the audio: all 0 again, as after the first edit.
    model->undo();
    EXPECT_EQ(model->spectral.peek()->mask->uniform, 0.0f);
}

} // namespace
} // namespace zorv
