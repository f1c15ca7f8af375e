#include "ui/body/AudioEditorWaveArea.h"
#include "ui/waveform/WaveformView.h"

#include "BodyTestSupport.h"
#include "support/MainLoop.h"
#include "ui/support/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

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
    test::runMainLoopUntil([&] { return area->highlightOpacity() == 0.0; }, 2000);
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

} // namespace
} // namespace zorv::ui
