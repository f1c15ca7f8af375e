/*
 * Checks the pure layout arithmetic of the editor's shell: slots stacked from top to bottom, with
 * the body taking the height that the fixed bars leave over. The mode bar and the overview are
 * optional, and what lies below moves up when they are missing. No widget is created; the
 * functions map sizes and flags to rectangles.
 */
#include "ui/view/AudioEditorShellGeometry.h"

#include <gtest/gtest.h>

namespace zorv::ui {
namespace {

// One row of the table: the inputs first, then the expected edges in points from the top of the
// view.
struct ShellCase {
    const char* name;
    AudioEditorModeBar modeBar;
    double overviewHeight;
    double viewHeight;
    std::optional<double> overviewY; // the strip's top, none when absent
    double bodyY;
    double bodyHeight;
    double statusY;
};

// With the document window's metrics a 600-point-wide view.
TEST(AudioEditorShellGeometry, PlacesTheSlotsTopToBottom)
{
    // The body height is the view height less the bars: 400 − 42 − 56 − 22 = 280 without a mode
    // bar, and 36 less with one. In the last case 100 − 78 − 56 − 22 is negative, so the body gets
    // 1 point at 134 and the status bar follows at 135.
    const ShellCase cases[] = {
        {"no mode bar", AudioEditorModeBar::none, 56, 400, 42, 98, 400 - 42 - 56 - 22, 378},
        {"slicer bar", AudioEditorModeBar::slicer, 56, 400, 78, 134, 400 - 78 - 56 - 22, 378},
        {"spectral bar", AudioEditorModeBar::spectral, 56, 400, 78, 134, 400 - 78 - 56 - 22, 378},
        {"no overview", AudioEditorModeBar::none, 0, 400, std::nullopt, 42, 400 - 42 - 22, 378},
        {"no overview, slicer", AudioEditorModeBar::slicer, 0, 400, std::nullopt, 78, 400 - 78 - 22, 378},
        // Lower than the fixed slots: the body keeps 1 point, the status bar runs past the bottom.
        {"too low", AudioEditorModeBar::slicer, 56, 100, 78, 134, 1, 135},
    };
    for (const ShellCase& c : cases) {
        SCOPED_TRACE(c.name);
        AudioEditorLayout layout = AudioEditorLayout::documentWindow();
        layout.overviewHeight = c.overviewHeight;
        const AudioEditorShellFrames frames = shellFrames(layout, QSizeF(600, c.viewHeight), c.modeBar);

        EXPECT_EQ(frames.topBar, QRectF(0, 0, 600, 42));
        EXPECT_EQ(frames.modeBarSlot.has_value(), c.modeBar != AudioEditorModeBar::none);
        if (frames.modeBarSlot) {
            EXPECT_EQ(*frames.modeBarSlot, QRectF(0, 42, 600, 36));
        }
        // Stops the test on a mismatch, because the optionals are dereferenced below.
        ASSERT_EQ(frames.overviewStrip.has_value(), c.overviewY.has_value());
        if (c.overviewY) {
            EXPECT_EQ(*frames.overviewSlot, QRectF(0, *c.overviewY, 600, 56));
            // The strip starts after the 24 points of the level ruler, in line with the wave area,
            // and leaves the lowest point of its slot free.
            EXPECT_EQ(*frames.overviewStrip, QRectF(24, *c.overviewY, 576, 55));
        }
        EXPECT_EQ(frames.body, QRectF(0, c.bodyY, 600, c.bodyHeight));
        EXPECT_EQ(frames.statusBar, QRectF(0, c.statusY, 600, 22));
    }
}

TEST(AudioEditorShellGeometry, WaveAreaSitsRightOfTheLevelRulerAndBelowTheTimeRuler)
{
    const AudioEditorLayout layout = AudioEditorLayout::documentWindow();
    const auto frames = shellFrames(layout, QSizeF(600, 400), AudioEditorModeBar::none);
    // The body starts at 42 + 56 = 98 and is 280 high; the time ruler takes 20 from its top and
    // the level ruler 24 from its left.
    EXPECT_EQ(frames.waveArea, QRectF(24, 98 + 20, 576, 280 - 20));

    // A body lower than the time ruler and a view narrower than the level ruler keep 1 point each.
    const auto tiny = shellFrames(layout, QSizeF(10, 100), AudioEditorModeBar::none);
    // 10 − 24 points would be negative, so the width is held at 1.
    EXPECT_EQ(tiny.waveArea.width(), 1);
    EXPECT_EQ(tiny.waveArea.height(), 1);
    EXPECT_EQ(tiny.overviewStrip->width(), 1);
}

TEST(AudioEditorShellGeometry, TopBarRowIsInsetAndCentred)
{
    const auto frames = shellFrames(AudioEditorLayout::documentWindow(), QSizeF(600, 400), AudioEditorModeBar::none);
    // 10 points are left free at either side, and (42 − 24) ÷ 2 = 9 above the row.
    EXPECT_EQ(frames.topBarRow, QRectF(10, 9, 580, 24));
}

TEST(AudioEditorShellGeometry, SpectralBarWinsOverTheSlicerBar)
{
    // The arguments are the slicer's state, then the spectral editor's.
    EXPECT_EQ(modeBarFor(false, false), AudioEditorModeBar::none);
    EXPECT_EQ(modeBarFor(true, false), AudioEditorModeBar::slicer);
    EXPECT_EQ(modeBarFor(false, true), AudioEditorModeBar::spectral);
    EXPECT_EQ(modeBarFor(true, true), AudioEditorModeBar::spectral);
}

TEST(AudioEditorShellGeometry, CentresThePanel)
{
    // Half of the spare room goes to each side: (600 − 200) ÷ 2 = 200 and (400 − 100) ÷ 2 = 150.
    EXPECT_EQ(centredPanel(QSizeF(600, 400), QSizeF(200, 100)), QRectF(200, 150, 200, 100));
    // A panel larger than the view overhangs it evenly.
    EXPECT_EQ(centredPanel(QSizeF(100, 100), QSizeF(200, 100)), QRectF(-50, 0, 200, 100));
}

} // namespace
} // namespace zorv::ui
