#include "ui/body/AudioEditorRulerPaint.h"
#include "ui/body/AudioEditorWaveArea.h"
#include "ui/body/AudioEditorWaveAreaGeometry.h"
#include "ui/body/AudioEditorWaveAreaPaint.h"
#include "ui/waveform/WaveformView.h"

#include "BodyTestSupport.h"
#include "support/MainLoop.h"
#include "ui/support/CountingPaintDevice.h"
#include "ui/support/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>

#include <cmath>
#include <numeric>
#include <random>
#include <set>

namespace zorv::ui {
namespace {

using Key = AudioEditorThemeColor;
using test::near;
using test::over;
using test::themed;

// A mono 1,000-frame file in a 1,000 × 200 area: one frame per point.
class WaveAreaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model.loadSilence(1000);
        area = std::make_unique<AudioEditorWaveArea>(*model, test::theme());
        area->resize(1000, 200);
        area->show();
        QCoreApplication::processEvents();
    }

    QImage grab()
    {
        QCoreApplication::processEvents();
        return test::grabbed(*area);
    }

    test::BodyModel model;
    std::unique_ptr<AudioEditorWaveArea> area;
};

TEST_F(WaveAreaTest, cursorLineAndResizeBadgeWhileAnEdgeIsDragged)
{
    model->cursorFrame.set(330);
    QImage image = grab();
    const QColor bg = test::opaque(Key::waveBg);
    EXPECT_TRUE(near(image.pixelColor(330, 5), over(themed(Key::waveCursor), bg)));
    EXPECT_TRUE(near(image.pixelColor(331, 5), bg));

    // Grabbing the selection's upper end shows the badge on the upper -3 dB
    // line (y 29 in a 200-point lane): 22 × 12 from (319, 17).
    model->selection.set(FrameRange{100, 330});
    model->wavePointerDown(330, 50, 1000, false);
    ASSERT_TRUE(model->resizingEdge.peek());
    image = grab();
    EXPECT_TRUE(near(image.pixelColor(321, 22), over(themed(Key::waveCursor), bg), 12));
    EXPECT_FALSE(near(image.pixelColor(321, 15), over(themed(Key::waveCursor), bg), 12));
    model->wavePointerUp();
    image = grab();
    EXPECT_FALSE(near(image.pixelColor(321, 22), over(themed(Key::waveCursor), bg), 12));
}

TEST_F(WaveAreaTest, clearedSelectionFadesOutNewOneShowsAtOnce)
{
    model->selection.set(FrameRange{100, 300});
    QImage image = grab();
    const QColor bg = test::opaque(Key::waveBg);
    EXPECT_TRUE(near(image.pixelColor(150, 5), over(themed(Key::waveSelection), bg)));

    model->selection.set(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_GT(area->highlightOpacity(), 0.0);
    test::runMainLoopUntil([&] { return area->highlightOpacity() == 0.0; });
    EXPECT_EQ(area->highlightOpacity(), 0.0);
    EXPECT_TRUE(near(grab().pixelColor(150, 5), bg));

    model->selection.set(FrameRange{500, 600});
    EXPECT_TRUE(near(grab().pixelColor(550, 5), over(themed(Key::waveSelection), bg)));
}

TEST_F(WaveAreaTest, spectralModeCapsTheSelectionOverTheSpectrogram)
{
    model->spectralEnabled.set(true);
    const QColor plain = grab().pixelColor(150, 100);
    model->selection.set(FrameRange{100, 300});
    const QImage image = grab();
    // Drawn over the spectrogram: the inside tinted, the edge line at x 100
    // stronger than the inside.
    const QColor inside = image.pixelColor(150, 100);
    EXPECT_NE(inside, plain);
    EXPECT_NE(image.pixelColor(100, 100), inside);
    // The last selection is not shown there.
    model->selection.set(std::nullopt);
    EXPECT_EQ(grab().pixelColor(150, 100), plain);
    EXPECT_TRUE(area->waveformViews().empty() || area->waveformViews().front()->isHidden() ||
                !area->waveformViews().front()->isVisibleTo(area.get()));
}

TEST_F(WaveAreaTest, markersSharingAColumnLookLikeTheirLinesLaidOverEachOther)
{
    // Columns clear of the grid's sixteenths; three markers at 520, one at 200.
    model.loadSilence(1000, 1, 1000, {520, 200, 520, 700, 520});
    const QImage image = grab();
    const QColor bg = test::opaque(Key::waveBg);
    const QColor line = themed(Key::waveMarker, 0.45);
    EXPECT_TRUE(near(image.pixelColor(200, 5), over(line, bg)));
    EXPECT_TRUE(near(image.pixelColor(520, 5), over(line, over(line, over(line, bg)))));
    EXPECT_TRUE(near(image.pixelColor(521, 5), bg));
}

// 100,000 markers, one on every frame in a shuffled file order, shown over
// 1,000 points: the wave area draws one line per column that holds markers
// and the time ruler one triangle, rather than one per marker.
TEST(WaveAreaMarkers, APaintDrawsOneMarkPerColumnNotOnePerMarker)
{
    constexpr int64_t frames = 100'000;
    constexpr int width = 1000;
    std::vector<int64_t> markers(frames);
    std::iota(markers.begin(), markers.end(), 0);
    std::shuffle(markers.begin(), markers.end(), std::mt19937(7));
    test::BodyModel with;
    with.loadSilence(frames, 1, 1000, markers);
    test::BodyModel without;
    without.loadSilence(frames);

    struct Work {
        int64_t rects = 0;
        int64_t pathElements = 0;
    };
    const auto painted = [&](AudioEditorModel& model) {
        test::CountingPaintDevice area(width, 200);
        {
            QPainter painter(&area);
            paintWaveBackground(painter, QSizeF(width, 200), model, test::theme(), 1.0);
        }
        test::CountingPaintDevice ruler(width, 24);
        {
            QPainter painter(&ruler);
            paintTimeRuler(painter, QSizeF(width, 24), model, test::theme(),
                           AudioEditorWaveAreaGeometry::markerXs(model, width));
        }
        return Work{area.rects(), ruler.pathElements()};
    };
    const Work plain = painted(*without);
    const Work marked = painted(*with);
    // Frames 0 ... 99,949 fall in the 1,000 columns; a triangle is at most
    // four path elements.
    EXPECT_EQ(marked.rects - plain.rects, width);
    EXPECT_LE(marked.pathElements - plain.pathElements, 4 * width);
}

TEST(WaveAreaLanes, StereoLinesFallOnWholeDevicePixelsInAnOddHeight)
{
    // 201 points for two lanes: each lane 100.5 high. Lane 0 starts at 0, its
    // separator takes the row after it (101) and lane 1 starts at 102. In
    // each lane the centre line lies at rnd(100.5 / 2) and the level lines at
    // -3 and -6 dB of the half height on both sides of it.
    test::BodyModel model;
    model.loadSilence(1000, 2);
    const QSizeF size(400, 201);
    const double lh = 100.5;
    std::set<int> rows;
    for (const double laneTop : {0.0, 102.0}) {
        const double half = lh / 2;
        rows.insert(static_cast<int>(laneTop + std::round(half)));
        for (const double db : {-3.0, -6.0}) {
            const double a = std::pow(10.0, db / 20) * half;
            rows.insert(static_cast<int>(laneTop + std::round(half - a)));
            rows.insert(static_cast<int>(laneTop + std::round(half + a)));
        }
    }
    rows.insert(101);

    for (const int ratio : {1, 2}) {
        SCOPED_TRACE(ratio);
        const QImage image = test::paintedImage(size, ratio, [&](QPainter& painter, QSizeF s) {
            paintWaveLanes(painter, s, *model, test::theme());
        });
        // Down one column, every device row is either a whole line or bare:
        // no line is spread half over two rows.
        for (int y = 0; y < 201 * ratio; ++y) {
            const bool line = rows.count(y / ratio) > 0;
            const QColor pixel = test::pixel(image, 200 * ratio, y);
            if (!line) {
                EXPECT_EQ(pixel.alpha(), 0) << "row " << y;
                continue;
            }
            const QColor expected = y / ratio == 101               ? test::themed(Key::rulerBg)
                : (y / ratio == 50 || y / ratio == 152)             ? test::themed(Key::waveFg, 0.25)
                                                                    : test::themed(Key::waveGrid);
            EXPECT_NEAR(pixel.alpha(), expected.alpha(), 1) << "row " << y;
        }
    }
}

} // namespace
} // namespace zorv::ui
