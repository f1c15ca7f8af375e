/*
 * Drives spectral painting through the model's pointer calls and checks the dabs, previews and
 * committed edits. A press opens a stroke with its own mask, moves add dabs, and a release commits
 * a changed stroke as one undo step; cancelling, leaving the mode or another edit drops it. During
 * playback, previews of the painted audio go out through a callback, spaced by an interval on the
 * model's clock. PaintModel replaces that clock with one the tests set by hand and records each
 * preview with its time. Expected masks come from repeating the dabs on a separate stroke.
 */
#include "ModelTestSupport.h"

#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace zorv {
namespace {

using AudioEditorSpectral::Brush;
using Point = AudioEditorModel::Point;

// The wave area: 800 by 255 points, so one point is one band.
constexpr double kWidth = 800.0;
constexpr double kHeight = 255.0;
// Where a 350 Hz tone lies in the band axis, roughly.
constexpr double kToneY = 167.0;

// 0.05 radians per frame is about 351 Hz at 44100 Hz, the tone kToneY aims at, so a stroke at that
// height changes the audio measurably.
AudioEditorBuffer toneBuffer(int64_t frames)
{
    SampleVector samples(static_cast<std::size_t>(frames));
    for (int64_t i = 0; i < frames; ++i)
        samples[static_cast<std::size_t>(i)] = static_cast<float>(0.5 * std::sin(0.05 * static_cast<double>(i)));
    return AudioEditorBuffer(std::move(samples), 1, 44100);
}

// Runs over the length of a, so b must be at least as long. An empty a gives 0.
float largestDifference(const AudioEditorBuffer& a, const AudioEditorBuffer& b)
{
    float largest = 0.0f;
    for (std::size_t i = 0; i < a.samples().size(); ++i)
        largest = std::max(largest, std::abs(a.samples()[i] - b.samples()[i]));
    return largest;
}

// Dab positions computed two ways may differ in the last bit.
void expectSameGains(const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    float largest = 0.0f;
    for (std::size_t i = 0; i < actual.size(); ++i)
        largest = std::max(largest, std::abs(actual[i] - expected[i]));
    EXPECT_LT(largest, 1e-5f);
    EXPECT_NE(actual, std::vector<float>(actual.size(), 1.0f)); // something was painted
}

// Built inside each test, often once per case, so strokes, undo steps and the clock start afresh.
// Its callbacks capture this, so the object has to stay where it was built.
struct PaintModel {
    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model = sandbox.makeModel();
    std::vector<AudioEditorBuffer> previews;
    std::vector<double> previewTimes;
    // In seconds; stands still unless a test moves it, so a render seems to take no time.
    double clock = 100.0;

    explicit PaintModel(int64_t frames = 16384)
    {
        // The mode goes on before the load so that loading builds the spectral state; the tests
        // read state() without switching the mode on themselves.
        model->spectralEnabled.set(true);
        model->load(toneBuffer(frames), {}, std::nullopt, std::nullopt, 0);
        model->uptime = [this] { return clock; };
        model->onSpectralPreview = [this](const AudioEditorBuffer& audio) {
            previews.push_back(audio);
            previewTimes.push_back(clock);
        };
    }
    ~PaintModel()
    {
        // Analysis and a delayed preview both finish through the main loop, and the preview may
        // call back into this object, so both must end before its members go.
        test::runMainLoopUntil([&] { return !model->spectralAnalyzing && !model->spectralPreviewScheduled; });
    }
    const AudioEditorSpectral::State& state() const { return *model->spectral.peek(); }
    // The column and band a view point maps to at zoom 1.
    double column(double x) const
    {
        // x = 0 gives -0.5, and x = 400 gives 8192 / columnFrames - 0.5 for 16384 frames. The
        // current frame count is used, so the result changes after a deletion.
        return x / kWidth * static_cast<double>(model->frameCount()) /
            static_cast<double>(state().geometry.columnFrames) -
            0.5;
    }
    // y runs downwards and bands upwards: y = 0 gives 255, y = 100 gives 155, y = 255 gives 0.
    static double band(double y) { return (1.0 - y / kHeight) * 255.0; }
    double radiusColumns(double radius) const
    {
        // A radius of 20 points covers 409.6 of 16384 frames, divided by columnFrames. The floor
        // of 0.75 column is wider than half the column spacing, so a small brush still reaches a
        // column.
        return std::max(0.75,
                        static_cast<double>(model->frameCount()) / kWidth /
                            static_cast<double>(state().geometry.columnFrames) * radius);
    }
};

TEST(AudioEditorModelPaintingTest, ADragPaintsDabsAQuarterRadiusApart)
{
    PaintModel p;
    p.model->spectralBrushSize.set(40); // radius 20, step 5
    ASSERT_TRUE(p.model->spectralPointerDown({100, 100}, kWidth, kHeight, false));
    p.model->spectralPaint({130, 100}, kWidth, kHeight);
    const auto& stroke = *p.model->spectralStroke;
    // 30 points at a step of 5 are six dabs, plus the one at the press.
    EXPECT_EQ(stroke.dabCount, 7);

    // The same dabs by hand: one at the press, then at 105, 110, ... 130.
    AudioEditorSpectral::Stroke expected(p.state().mask, stroke.brush, stroke.factor);
    // The reference stroke starts from the state's mask, which painting leaves untouched because
    // the model's stroke works on its own copy.
    const double rc = p.radiusColumns(20);
    expected.dab(p.column(100), PaintModel::band(100), rc, 20);
    for (int k = 1; k <= 6; ++k)
        expected.dab(p.column(100 + 5.0 * k), PaintModel::band(100), rc, 20);
    expectSameGains(stroke.mask->values, expected.mask->values);
    EXPECT_EQ(p.model->spectralBrushPoint.peek(), (Point{130, 100}));
    // spectralMask() returns the stroke's own mask while a stroke is open.
    EXPECT_EQ(p.model->spectralMask(), stroke.mask);
}

TEST(AudioEditorModelPaintingTest, AShortMoveStillGetsOneDab)
{
    PaintModel p;
    p.model->spectralBrushSize.set(4); // radius 2: the 1-point minimum step
    p.model->spectralPointerDown({100, 100}, kWidth, kHeight, false);
    // 0.4 points is less than one step, yet the move adds a dab: 2 in all. The next 2.6 points
    // take three steps, which makes 5.
    p.model->spectralPaint({100.4, 100}, kWidth, kHeight);
    EXPECT_EQ(p.model->spectralStroke->dabCount, 2);
    p.model->spectralPaint({103, 100}, kWidth, kHeight);
    EXPECT_EQ(p.model->spectralStroke->dabCount, 5);
}

TEST(AudioEditorModelPaintingTest, TheAreaEdgesMapToTheTopBandAndColumnMinusHalf)
{
    PaintModel p;
    p.model->spectralBrushSize.set(10);
    p.model->spectralPointerDown({0, 0}, kWidth, kHeight, false);
    AudioEditorSpectral::Stroke expected(p.state().mask, p.model->spectralStroke->brush,
                                         p.model->spectralStroke->factor);
    expected.dab(-0.5, 255, p.radiusColumns(5), 5);
    expectSameGains(p.model->spectralStroke->mask->values, expected.mask->values);

    // Cancelling drops the first dab, so the second press starts from the unpainted mask again and
    // the reference needs one dab only.
    p.model->spectralPointerCancelled();
    p.model->spectralPointerDown({kWidth, kHeight}, kWidth, kHeight, false);
    AudioEditorSpectral::Stroke bottom(p.state().mask, p.model->spectralStroke->brush, p.model->spectralStroke->factor);
    bottom.dab(p.column(kWidth), 0, p.radiusColumns(5), 5);
    expectSameGains(p.model->spectralStroke->mask->values, bottom.mask->values);
}

TEST(AudioEditorModelPaintingTest, TheStrokeFactorFollowsBrushAndIntensity)
{
    struct Case {
        Brush brush;
        int64_t intensity;
        bool opposite;
        Brush painted;
        float factor;
    };
    // Intensity is held to 0 to 100: 150 paints like 100 and -5 like 0. Attenuating gives 1 -
    // intensity / 100, so 50 gives 0.5 and 100 gives 0. The opposite flag swaps the brush for the
    // press, at the same intensity.
    const Case cases[] = {
        {Brush::accentuate, 100, false, Brush::accentuate, 3.9810717f},
        {Brush::attenuate, 100, false, Brush::attenuate, 0.0f},
        {Brush::accentuate, 150, false, Brush::accentuate, 3.9810717f},
        {Brush::attenuate, -5, false, Brush::attenuate, 1.0f},
        {Brush::attenuate, 50, false, Brush::attenuate, 0.5f},
        {Brush::attenuate, 100, true, Brush::accentuate, 3.9810717f},
        {Brush::accentuate, 100, true, Brush::attenuate, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.intensity << (c.opposite ? " opposite" : ""));
        PaintModel p;
        p.model->spectralBrush.set(c.brush);
        p.model->spectralIntensity.set(c.intensity);
        ASSERT_TRUE(p.model->spectralPointerDown({10, 10}, kWidth, kHeight, c.opposite));
        EXPECT_EQ(p.model->spectralStroke->brush, c.painted);
        EXPECT_NEAR(p.model->spectralStroke->factor, c.factor, 1e-5f);
    }
}

TEST(AudioEditorModelPaintingTest, APressIsNotForPaintingOutsideTheModeOrWithTheAlternateKey)
{
    PaintModel p;
    p.model->dialog.set(AudioEditorModel::Dialog::gain);
    p.model->alternateKeyHeld = [] { return true; };
    EXPECT_FALSE(p.model->spectralPointerDown({10, 10}, kWidth, kHeight, false));
    EXPECT_FALSE(p.model->spectralStroke);
    // The press refused for the alternate key leaves the dialog open; the accepted one at the end
    // closes it.
    EXPECT_TRUE(p.model->dialog.peek());

    p.model->alternateKeyHeld = [] { return false; };
    p.model->spectralEnabled.set(false);
    EXPECT_FALSE(p.model->spectralPointerDown({10, 10}, kWidth, kHeight, false));
    p.model->spectralEnabled.set(true);
    EXPECT_TRUE(p.model->spectralPointerDown({10, 10}, kWidth, kHeight, false));
    EXPECT_FALSE(p.model->dialog.peek());
}

TEST(AudioEditorModelPaintingTest, AClickCommitsItsDabAsOneEditKeepingTheState)
{
    PaintModel p;
    p.model->spectralIntensity.set(100);
    const AudioEditorBuffer before = p.model->buffer.peek();
    const int64_t id = p.state().id;
    p.model->spectralPointerDown({200, kToneY}, kWidth, kHeight, false);
    // Kept from before the release, which drops the stroke: the state must take over this very
    // mask, not a copy.
    const auto painted = p.model->spectralStroke->mask;
    p.model->spectralPointerUp();

    EXPECT_FALSE(p.model->spectralStroke);
    EXPECT_EQ(p.model->undoStack.peek().size(), 1u);
    EXPECT_EQ(p.model->contentVersion.peek(), 1);
    EXPECT_EQ(p.state().id, id);
    EXPECT_EQ(p.state().generation, p.model->generation.peek());
    EXPECT_EQ(p.state().mask, painted);
    EXPECT_GT(largestDifference(before, p.model->buffer.peek()), 0.01f);
    EXPECT_TRUE(p.previews.empty()); // not playing: nothing rendered before the release

    p.model->undo();
    EXPECT_EQ(largestDifference(before, p.model->buffer.peek()), 0.0f);
}

TEST(AudioEditorModelPaintingTest, ReleasingAfterPaintingNothingRecordsNothing)
{
    PaintModel p;
    const int64_t revision = p.model->spectralRevision.peek();
    // Far left of the audio: the dab reaches no cell.
    p.model->spectralPointerDown({-100000, 100}, kWidth, kHeight, false);
    // At 20.48 frames per point the press lies 2048000 frames before the start. The stroke exists
    // but is not dirty, and the release drops it without an edit.
    ASSERT_FALSE(p.model->spectralStroke->dirty);
    p.model->spectralPointerUp();
    EXPECT_TRUE(p.model->undoStack.peek().empty());
    EXPECT_EQ(p.model->contentVersion.peek(), 0);
    EXPECT_EQ(p.model->spectralRevision.peek(),
              revision + 2); // the dab, then the release
}

TEST(AudioEditorModelPaintingTest, PreviewsWhilePlayingKeepTheirIntervalAndOneDelayedRenderFollows)
{
    PaintModel p;
    p.model->previewPlaying.set(true);
    p.model->spectralPointerDown({100, kToneY}, kWidth, kHeight, false);
    ASSERT_EQ(p.previews.size(), 1u); // the first movement renders at once
    EXPECT_DOUBLE_EQ(p.model->spectralPreviewInterval, 0.04);

    // The moves come 10, 20 and 30 ms after the first preview, inside the 40 ms interval, so they
    // share one delayed render.
    for (const double at : {100.01, 100.02, 100.03}) {
        p.clock = at;
        p.model->spectralPaint({100 + (at - 100) * 1000, kToneY}, kWidth, kHeight);
    }
    EXPECT_EQ(p.previews.size(), 1u);
    EXPECT_TRUE(p.model->spectralPreviewScheduled);
    ASSERT_TRUE(p.model->spectralStroke->pending);

    // 50 ms after the first preview, so the delayed render may go out. It takes all pending
    // columns at once, which brings the count to 2 and not 4.
    p.clock = 100.05;
    ASSERT_TRUE(test::runMainLoopUntil([&] { return !p.model->spectralPreviewScheduled; }));
    ASSERT_EQ(p.previews.size(), 2u);
    EXPECT_GE(p.previewTimes[1] - p.previewTimes[0], 0.04);
    EXPECT_FALSE(p.model->spectralStroke->pending);
    // The preview is the painted audio, not the document's.
    EXPECT_GT(largestDifference(p.previews[1], p.model->buffer.peek()), 0.01f);
    EXPECT_TRUE(p.model->undoStack.peek().empty());
}

TEST(AudioEditorModelPaintingTest, TheIntervalGrowsToTwiceTheRenderTime)
{
    PaintModel p;
    p.model->previewPlaying.set(true);
    // Every reading of the clock is 30 ms later: the render seems to take 30 ms.
    p.model->uptime = [&p] {
        // Returns the time before moving it on: 100.00, then 100.03. Two successive readings
        // around the render differ by 0.03, and twice that is 0.06, above the 0.04 kept when
        // rendering takes no time.
        const double t = p.clock;
        p.clock += 0.03;
        return t;
    };
    p.model->spectralPointerDown({100, kToneY}, kWidth, kHeight, false);
    ASSERT_EQ(p.previews.size(), 1u);
    EXPECT_NEAR(p.model->spectralPreviewInterval, 0.06, 1e-9);
    EXPECT_NEAR(p.model->spectralPreviewTime, 100.03, 1e-9);
    p.model->spectralPointerCancelled();
}

TEST(AudioEditorModelPaintingTest, ReleasingOverAPreviewRendersTheColumnsStillPending)
{
    // The same stroke committed with a preview and without one gives the same
    // audio.
    AudioEditorBuffer committed[2];
    for (const bool playing : {true, false}) {
        PaintModel p;
        p.model->spectralIntensity.set(100);
        p.model->previewPlaying.set(playing);
        p.model->spectralPointerDown({100, kToneY}, kWidth, kHeight, false);
        // 10 ms is inside the interval, so while playing the preview holds only the press; the
        // release has to render the columns of the move before it commits.
        p.clock += 0.01;
        p.model->spectralPaint({500, kToneY}, kWidth,
                               kHeight); // waits for the delayed render
        EXPECT_EQ(p.previews.size(), playing ? 1u : 0u);
        p.model->spectralPointerUp();
        EXPECT_EQ(p.model->undoStack.peek().size(), 1u);
        EXPECT_FALSE(p.model->spectralPreview);
        committed[playing ? 0 : 1] = p.model->buffer.peek();
        // The delayed call finds no stroke and renders nothing.
        p.clock += 1;
        ASSERT_TRUE(test::runMainLoopUntil([&] { return !p.model->spectralPreviewScheduled; }));
        EXPECT_EQ(p.previews.size(), playing ? 1u : 0u);
    }
    EXPECT_LT(largestDifference(committed[0], committed[1]), 1e-5f);
}

TEST(AudioEditorModelPaintingTest, CancellingHandsPlaybackTheDocumentAudioAgain)
{
    PaintModel p;
    p.model->previewPlaying.set(true);
    p.model->spectralPointerDown({100, kToneY}, kWidth, kHeight, false);
    ASSERT_EQ(p.previews.size(), 1u);
    const int64_t revision = p.model->spectralRevision.peek();
    p.model->spectralPointerCancelled();
    ASSERT_EQ(p.previews.size(), 2u);
    // Shared storage shows that the document's own buffer was handed over, not a fresh render.
    EXPECT_TRUE(p.previews[1].sharesStorageWith(p.model->buffer.peek()));
    EXPECT_FALSE(p.model->spectralStroke);
    EXPECT_FALSE(p.model->spectralPreview);
    EXPECT_EQ(p.model->spectralRevision.peek(), revision + 1);
    EXPECT_TRUE(p.model->undoStack.peek().empty());
    EXPECT_EQ(p.state().mask->uniform,
              1.0f); // the state's own mask was never painted
}

TEST(AudioEditorModelPaintingTest, LeavingSpectralModeMidStrokeCommitsNothing)
{
    for (const bool playing : {true, false}) {
        SCOPED_TRACE(playing);
        PaintModel p;
        p.model->previewPlaying.set(playing);
        p.model->spectralPointerDown({100, kToneY}, kWidth, kHeight, false);
        p.model->spectralPaint({150, kToneY}, kWidth, kHeight);
        const std::size_t previewsBefore = p.previews.size();
        // The flag is set directly, not through a toggle, so the clean-up has to follow from the
        // change of the flag itself.
        p.model->spectralEnabled.set(false);
        EXPECT_FALSE(p.model->spectralStroke);
        EXPECT_FALSE(p.model->spectralPreview);
        EXPECT_FALSE(p.model->spectralBrushPoint.peek());
        // Playback goes back to the document audio only when it had been handed a
        // preview.
        EXPECT_EQ(p.previews.size() - previewsBefore, playing ? 1u : 0u);
        p.model->spectralPointerUp();
        EXPECT_TRUE(p.model->undoStack.peek().empty());
        EXPECT_EQ(p.model->contentVersion.peek(), 0);
    }
}

TEST(AudioEditorModelPaintingTest, AnEditDuringAStrokeCancelsTheStrokeAndLaterStrokesPaint)
{
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing);
        PaintModel p;
        p.model->spectralIntensity.set(100);
        p.model->previewPlaying.set(playing);
        const AudioEditorBuffer original = p.model->buffer.peek();
        p.model->spectralPointerDown({100, kToneY}, kWidth, kHeight, false);
        p.model->spectralPaint({300, kToneY}, kWidth, kHeight);
        ASSERT_EQ(p.previews.size(), playing ? 1u : 0u);

        // Delete with the button still down, then go on and release.
        p.model->selection.set(FrameRange{0, 8192});
        // Removes 8192 of the 16384 frames, so a mask sized for the old length no longer fits the
        // audio.
        p.model->delete_();
        EXPECT_FALSE(p.model->spectralStroke);
        EXPECT_FALSE(p.model->spectralPreview);
        if (playing) {
            // Playback was handed the unpainted audio back before the edit.
            ASSERT_EQ(p.previews.size(), 2u);
            EXPECT_TRUE(p.previews.back().sharesStorageWith(original));
        }
        // Without a stroke this move and the release do nothing, so the one undo step below is the
        // deletion.
        p.model->spectralPaint({400, kToneY}, kWidth, kHeight);
        p.model->spectralPointerUp();
        EXPECT_EQ(p.model->frameCount(), 8192);
        EXPECT_EQ(p.model->undoStack.peek().size(), 1u);
        EXPECT_EQ(p.state().mask->columns(), p.state().geometry.columns);

        // A stroke after the edit paints the shorter audio as one step.
        const AudioEditorBuffer edited = p.model->buffer.peek();
        p.model->spectralPointerDown({100, kToneY}, kWidth, kHeight, false);
        p.model->spectralPaint({300, kToneY}, kWidth, kHeight);
        p.model->spectralPointerUp();
        EXPECT_EQ(p.model->undoStack.peek().size(), 2u);
        EXPECT_EQ(p.model->frameCount(), 8192);
        EXPECT_GT(largestDifference(p.model->buffer.peek(), edited), 0.01f);

        // Undoing both gives the whole unpainted file back.
        p.model->undo();
        // The first undo takes back the stroke and the second the deletion; the comparison that
        // follows is exact.
        p.model->undo();
        EXPECT_EQ(p.model->buffer.peek(), original);
    }
}

TEST(AudioEditorModelPaintingTest, ClearingAndResettingTheWholeMask)
{
    PaintModel p;
    const AudioEditorBuffer before = p.model->buffer.peek();
    p.model->setSpectrum(1); // already all 1
    EXPECT_TRUE(p.model->undoStack.peek().empty());

    p.model->spectralPointerDown({100, kToneY}, kWidth, kHeight, false);
    p.model->setSpectrum(0); // drops the stroke
    EXPECT_FALSE(p.model->spectralStroke);
    EXPECT_EQ(p.model->undoStack.peek().size(), 1u);
    EXPECT_EQ(p.state().mask->uniform, 0.0f);
    float loudest = 0.0f;
    for (const float s : p.model->buffer.peek().samples())
        loudest = std::max(loudest, std::abs(s));
    EXPECT_LT(loudest, 1e-4f);
    p.model->setSpectrum(0);
    EXPECT_EQ(p.model->undoStack.peek().size(), 1u);

    p.model->setSpectrum(1);
    EXPECT_EQ(p.model->undoStack.peek().size(), 2u);
    EXPECT_LT(largestDifference(before, p.model->buffer.peek()), 1e-5f);
    p.model->undo();
    p.model->undo();
    EXPECT_EQ(largestDifference(before, p.model->buffer.peek()), 0.0f);

    // Both edits are undone here, so a stack of size 0 shows that setSpectrum does nothing outside
    // the mode.
    p.model->spectralEnabled.set(false);
    p.model->setSpectrum(0);
    EXPECT_EQ(p.model->undoStack.peek().size(), 0u);
}

TEST(AudioEditorModelPaintingTest, PaintingWithoutAStrokeOrAreaDoesNothing)
{
    PaintModel p;
    const int64_t revision = p.model->spectralRevision.peek();
    p.model->spectralPaint({10, 10}, kWidth, kHeight);
    p.model->spectralPointerDown({10, 10}, kWidth, kHeight, false);
    const int32_t dabs = p.model->spectralStroke->dabCount;
    // The mapping divides by width and height, so an area without a positive size is refused; the
    // one revision step below comes from the press.
    p.model->spectralPaint({20, 10}, 0, kHeight);
    p.model->spectralPaint({20, 10}, kWidth, -1);
    EXPECT_EQ(p.model->spectralStroke->dabCount, dabs);
    EXPECT_EQ(p.model->spectralRevision.peek(), revision + 1);
}

} // namespace
} // namespace zorv
