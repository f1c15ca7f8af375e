#include "ui/waveform/WaveformDrawing.h"

#include "ui/support/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace zorv::ui {
namespace {

WaveformSource sourceOf(std::vector<float> interleaved, int64_t channels, int64_t generation = 1)
{
    SampleVector samples(interleaved.size());
    std::copy(interleaved.begin(), interleaved.end(), samples.begin());
    AudioEditorBuffer buffer(std::move(samples), channels, 1000);
    auto peaks = std::make_shared<const AudioEditorPeaks>(buffer);
    return {buffer, peaks, generation, nullptr};
}

WaveformSamples drawing(WaveformSource source, double start, double end, std::optional<int64_t> channel = {},
                        double gain = 1.0)
{
    return {std::move(source), channel, start, end, QColor(Qt::white), gain};
}

QImage draw(const WaveformSamples& samples, QSizeF size, double ratio)
{
    return test::paintedImage(size, ratio, [&](QPainter& p, QSizeF s) { WaveformDrawing::paint(p, s, samples); });
}

// The device rows painted in one device column.
std::vector<int> paintedRows(const QImage& image, int x)
{
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        if (test::painted(image, x, y))
            rows.push_back(y);
    return rows;
}

TEST(WaveformDrawing, silenceIsOneDevicePixelRowAtTheCentreInEveryColumn)
{
    const WaveformSamples silent = drawing(sourceOf(std::vector<float>(1000, 0.0f), 1), 0, 1000);
    struct Case {
        double ratio;
        int row;
    };
    for (const Case c : {Case{1.0, 50}, Case{2.0, 100}}) {
        const QImage image = draw(silent, {200, 100}, c.ratio);
        for (int x = 0; x < image.width(); ++x) {
            ASSERT_EQ(paintedRows(image, x), std::vector<int>{c.row}) << "ratio " << c.ratio << " column " << x;
            ASSERT_EQ(test::pixel(image, x, c.row), QColor(Qt::white));
        }
    }
}

TEST(WaveformDrawing, aBufferWithoutSamplesDrawsNothing)
{
    for (std::vector<float> samples : {std::vector<float>{}, std::vector<float>{0.5f}}) {
        // The second holds one sample of a stereo frame: no whole frame.
        const QImage image = draw(drawing(sourceOf(samples, samples.empty() ? 1 : 2), 0, 10), {20, 10}, 1);
        for (int x = 0; x < 20; ++x)
            EXPECT_TRUE(paintedRows(image, x).empty());
    }
}

TEST(WaveformDrawing, loudSamplesStayInsideTheRectangle)
{
    // ±2 with a gain of 1.5, zoomed out (columns) and zoomed in (the line):
    // the paths reach the top and bottom edges and never beyond.
    std::vector<float> loud(4000);
    for (std::size_t i = 0; i < loud.size(); ++i)
        loud[i] = i % 2 ? 2.0f : -2.0f;
    const WaveformSource source = sourceOf(loud, 1);
    const WaveformDrawing::Reader reader = WaveformDrawing::Reader::of(source, std::nullopt);
    for (double end : {4000.0, 40.0}) {
        const auto paths = WaveformDrawing::build(reader, 4000, 0, end, {100, 40}, 1, 1.5f);
        ASSERT_TRUE(paths);
        const QRectF bounds = paths->line.boundingRect();
        EXPECT_DOUBLE_EQ(bounds.top(), 0) << end;
        EXPECT_DOUBLE_EQ(bounds.bottom(), 40) << end;
    }
}

TEST(WaveformDrawing, foldedChannelsSpanFromTheLowestToTheHighestValue)
{
    // Left +0.5, right −0.5 throughout: folded, every column runs from y 25
    // to y 75 (rows 25 ... 74); channel 1 alone is one pixel row at y 75.
    std::vector<float> stereo(2 * 2000);
    for (std::size_t i = 0; i < stereo.size(); ++i)
        stereo[i] = i % 2 ? -0.5f : 0.5f;
    const WaveformSource source = sourceOf(stereo, 2);
    const QImage folded = draw(drawing(source, 0, 2000), {100, 100}, 1);
    const std::vector<int> rows = paintedRows(folded, 37);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), 25);
    EXPECT_EQ(rows.back(), 74);
    const QImage right = draw(drawing(source, 0, 2000, 1), {100, 100}, 1);
    EXPECT_EQ(paintedRows(right, 37), std::vector<int>{75});
}

TEST(WaveformDrawing, zoomedInTheLineFollowsTheLouderChannelAtEachFrame)
{
    // Frame 0: left 0.2, right −0.6 → −0.6. Frame 1: left 0.8, right −0.8 →
    // the earlier channel wins the tie.
    const WaveformSource source = sourceOf({0.2f, -0.6f, 0.8f, -0.8f, 0.0f, 0.0f}, 2);
    const WaveformDrawing::Reader reader = WaveformDrawing::Reader::of(source, std::nullopt);
    const auto paths = WaveformDrawing::build(reader, 3, 0, 3, {30, 100}, 1, 1.0f);
    ASSERT_TRUE(paths);
    ASSERT_GE(paths->line.elementCount(), 2);
    EXPECT_NEAR(paths->line.elementAt(0).y, 50 + 0.6 * 50, 1e-5);
    EXPECT_NEAR(paths->line.elementAt(1).y, 50 - 0.8 * 50, 1e-5);
}

TEST(WaveformDrawing, renderingChangesWithPointsPerFrame)
{
    const WaveformSource source = sourceOf(std::vector<float>(400, 0.25f), 1);
    const WaveformDrawing::Reader reader = WaveformDrawing::Reader::of(source, std::nullopt);
    struct Case {
        double end;         // window 0 ... end over 100 points
        bool dots;
        double dotsOpacity;
        double lineOpacity;
        double lineWidth;
    };
    const Case cases[] = {
        {400, false, 0.0, 1.0, 1.0}, // 0.25 points per frame: columns, one device pixel wide
        {200, false, 0.0, 1.0, 1.0}, // exactly 0.5: the line, no dots, full opacity
        {50, true, 1.0, 0.4, 1.0},   // exactly 2: dots at full opacity, line at 0.4
        {10, true, 1.0, 0.4, 1.0},   // 10: the same
    };
    for (const Case& c : cases) {
        const auto paths = WaveformDrawing::build(reader, 400, 0, c.end, {100, 20}, 2.0, 1.0f);
        ASSERT_TRUE(paths) << c.end;
        EXPECT_EQ(paths->dots.has_value(), c.dots) << c.end;
        EXPECT_DOUBLE_EQ(paths->dotsOpacity, c.dotsOpacity) << c.end;
        EXPECT_DOUBLE_EQ(paths->lineOpacity, c.lineOpacity) << c.end;
        EXPECT_DOUBLE_EQ(paths->lineWidth, c.end == 400 ? 0.5 : c.lineWidth) << c.end;
    }
    // Dots of 1.5 points at two points per frame, centred on the samples.
    const auto close = WaveformDrawing::build(reader, 400, 0, 50, {100, 20}, 1.0, 1.0f);
    ASSERT_TRUE(close && close->dots);
    const QRectF dot = close->dots->boundingRect();
    EXPECT_DOUBLE_EQ(dot.height(), 1.5);
}

TEST(WaveformDrawing, aWindowOfAFrameOrLessIsDrawnOneFrameWideAroundIt)
{
    const WaveformSource source = sourceOf(std::vector<float>(10, 0.0f), 1);
    const WaveformDrawing::Reader reader = WaveformDrawing::Reader::of(source, std::nullopt);
    for (double end : {4.5, 4.0, 3.0}) { // E − S of 0.5, 0 and −1
        const auto paths = WaveformDrawing::build(reader, 10, 4.0, end, {50, 10}, 1, 1.0f);
        ASSERT_TRUE(paths);
        // Frames 3 ... 5, p = W = 50: x = (i − 4) × 50.
        ASSERT_EQ(paths->line.elementCount(), 3) << end;
        EXPECT_DOUBLE_EQ(paths->line.elementAt(0).x, -50);
        EXPECT_DOUBLE_EQ(paths->line.elementAt(2).x, 50);
    }
}

TEST(WaveformDrawing, theLineNeverReadsOutsideTheBuffer)
{
    const WaveformSource source = sourceOf({0.1f, 0.2f, 0.3f, 0.4f}, 1);
    const WaveformDrawing::Reader reader = WaveformDrawing::Reader::of(source, std::nullopt);
    const auto paths = WaveformDrawing::build(reader, 4, 0, 4, {40, 10}, 1, 1.0f);
    ASSERT_TRUE(paths);
    ASSERT_EQ(paths->line.elementCount(), 4); // frames 0 ... 3, none beyond
    EXPECT_DOUBLE_EQ(paths->line.elementAt(0).x, 0);
    EXPECT_DOUBLE_EQ(paths->line.elementAt(3).x, 30);
}

TEST(WaveformReader, readsWholeBlocksFromTheCacheAndPartialOnesFromTheSamples)
{
    std::vector<float> ramp(2048);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 2048.0f - 0.5f;
    WaveformSource source = sourceOf(ramp, 1);
    struct Case {
        int64_t from, to;
        int64_t blockReads, sampleReads;
    };
    const Case cases[] = {
        {0, 1024, 4, 0},    // whole aligned blocks: the cache only
        {100, 1024, 3, 156}, // a partial block in front
        {256, 700, 1, 188},  // a partial block behind
        {10, 20, 0, 10},     // inside one block
    };
    for (const Case& c : cases) {
        const WaveformDrawing::Reader reader = WaveformDrawing::Reader::of(source, std::nullopt);
        const auto [mn, mx] = reader.minMax(c.from, c.to);
        EXPECT_EQ(reader.blockReads, c.blockReads) << c.from << " " << c.to;
        EXPECT_EQ(reader.sampleReads, c.sampleReads) << c.from << " " << c.to;
        EXPECT_FLOAT_EQ(mn, ramp[static_cast<std::size_t>(c.from)]);
        EXPECT_FLOAT_EQ(mx, ramp[static_cast<std::size_t>(c.to - 1)]);
    }
    // A cache of another channel count is never read: the samples decide.
    auto wrong = std::make_shared<AudioEditorPeaks>();
    wrong->mins = {SampleVector(8), SampleVector(8)};
    wrong->maxs = {SampleVector(8), SampleVector(8)};
    source.peaks = wrong;
    const WaveformDrawing::Reader reader = WaveformDrawing::Reader::of(source, std::nullopt);
    const auto [mn, mx] = reader.minMax(0, 1024);
    EXPECT_EQ(reader.blockReads, 0);
    EXPECT_FLOAT_EQ(mn, ramp[0]);
    EXPECT_FLOAT_EQ(mx, ramp[1023]);
    // An empty range folds nothing.
    const auto [emptyMin, emptyMax] = reader.minMax(5, 5);
    EXPECT_TRUE(std::isinf(emptyMin) && emptyMin > 0);
    EXPECT_TRUE(std::isinf(emptyMax) && emptyMax < 0);
}

TEST(WaveformReader, peakGroupsGiveTheSameExtremesAsTheBlocks)
{
    // 300 blocks of stereo noise: long runs go through the groups, and must
    // find exactly what the blocks and samples find.
    const int64_t frames = 300 * 256 + 77;
    std::vector<float> noise(static_cast<std::size_t>(frames * 2));
    uint32_t state = 12345;
    for (float& v : noise) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
    }
    const WaveformSource plain = sourceOf(noise, 2);
    const WaveformSource grouped = WaveformSource::make(plain.buffer, plain.peaks, 1);
    ASSERT_TRUE(grouped.groups);
    constexpr int64_t g = PeakGroups::blocksPerGroup;
    static_assert(3 * g + 8 < 300, "the noise holds the ranges below");
    const int64_t ranges[][2] = {{0, frames},          {1, frames - 1},
                                 {256 * g, 256 * 3 * g}, {300, 256 * (3 * g + 8) + 5},
                                 {256 * (g - 1), 256 * (2 * g + 1)}, {5000, 5001}};
    for (const auto& range : ranges) {
        for (std::optional<int64_t> channel : {std::optional<int64_t>{}, std::optional<int64_t>{1}}) {
            const auto expected = WaveformDrawing::Reader::of(plain, channel).minMax(range[0], range[1]);
            const WaveformDrawing::Reader reader = WaveformDrawing::Reader::of(grouped, channel);
            EXPECT_EQ(reader.minMax(range[0], range[1]), expected) << range[0] << " " << range[1];
        }
    }
    // A run of two whole groups reads 2 group entries instead of 2 g blocks.
    const WaveformDrawing::Reader reader = WaveformDrawing::Reader::of(grouped, 0);
    reader.minMax(256 * g, 256 * 3 * g);
    EXPECT_EQ(reader.blockReads, 2);
}

TEST(WaveformDrawing, neighbouringColumnsAreBridgedAcrossAStep)
{
    // Frames 0 ... 99 at −1, 100 ... 199 at +1 in 4 one-point columns:
    // column 2 holds only +1 but reaches down to column 1's −1, so the step
    // is drawn without a gap.
    std::vector<float> step(200, -1.0f);
    std::fill(step.begin() + 100, step.end(), 1.0f);
    const QImage image = draw(drawing(sourceOf(step, 1), 0, 200), {4, 20}, 1);
    const std::vector<int> rows = paintedRows(image, 2);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), 0);
    EXPECT_EQ(rows.back(), 19);
}

} // namespace
} // namespace zorv::ui
