#include "ui/body/AudioEditorBody.h"
#include "ui/body/AudioEditorRulerPaint.h"
#include "ui/body/AudioEditorTimeRuler.h"
#include "ui/body/AudioEditorWaveArea.h"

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

class AudioEditorBodyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::useBundledFont());
        model.loadSilence(1600, 2);
        body = std::make_unique<AudioEditorBody>(*model, test::theme(), AudioEditorLayout::documentWindow());
        body->resize(424, 220);
        body->show();
    }

    QImage grab()
    {
        QCoreApplication::processEvents();
        return test::grabbed(*body);
    }

    test::BodyModel model;
    std::unique_ptr<AudioEditorBody> body;
};

TEST_F(AudioEditorBodyTest, placesTheRulersAndTheWaveArea)
{
    EXPECT_EQ(body->waveArea().geometry(), QRect(24, 20, 400, 200));
    EXPECT_EQ(body->timeRuler().geometry(), QRect(24, 0, 400, 20));
    EXPECT_EQ(body->sideRuler().geometry(), QRect(0, 20, 24, 200));
    // Narrower than the side ruler and lower than the time ruler: 1 × 1.
    const auto tiny = AudioEditorBodyFrames::of(AudioEditorLayout::documentWindow(), 10, 5);
    EXPECT_EQ(tiny.waveArea, QRectF(24, 20, 1, 1));
    EXPECT_EQ(tiny.timeRuler.width(), 1);
}

TEST_F(AudioEditorBodyTest, stereoLanesWithGridAndSeparator)
{
    const QImage image = grab();
    const QColor bg = test::opaque(Key::waveBg);
    // Grid columns at the sixteenths of 400 points, every fourth full.
    const QColor bgRow = image.pixelColor(24 + 30, 20 + 10);
    EXPECT_TRUE(near(bgRow, bg)) << bgRow.name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(24 + 100, 20 + 10), over(themed(Key::waveGrid), bg)));
    EXPECT_TRUE(near(image.pixelColor(24 + 25, 20 + 10), over(themed(Key::waveGrid, 0.5), bg)));
    EXPECT_TRUE(near(image.pixelColor(24 + 50, 20 + 10), over(themed(Key::waveGrid, 0.75), bg)));
    EXPECT_TRUE(near(image.pixelColor(24 + 101, 20 + 10), bg));
    // The separator after lane 1 (lanes of 100 points) in "ruler_bg".
    EXPECT_TRUE(near(image.pixelColor(24 + 30, 20 + 100), over(themed(Key::rulerBg), bg)));
    EXPECT_TRUE(near(image.pixelColor(24 + 30, 20 + 99), bg));
    // Lane 1's upper -3 dB line at y 15 and lane 2's lower -6 dB line at 101 + 75.
    EXPECT_TRUE(near(image.pixelColor(24 + 30, 20 + 15), over(themed(Key::waveGrid), bg)));
    EXPECT_TRUE(near(image.pixelColor(24 + 30, 20 + 176), over(themed(Key::waveGrid), bg)));
    EXPECT_TRUE(near(image.pixelColor(24 + 30, 20 + 16), bg));
}

TEST_F(AudioEditorBodyTest, cornerReadsDbThenHzInSpectralMode)
{
    EXPECT_EQ(rulerCornerText(*model), "dB");
    const QImage before = grab();
    model->spectralEnabled.set(true);
    EXPECT_EQ(rulerCornerText(*model), "Hz");
    const QImage after = grab();
    // The corner's text is drawn in "ruler_text" over "ruler_bg", and the two
    // texts cover different pixels.
    int inked = 0;
    int differ = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 24; ++x) {
            if (before.pixelColor(x, y) != test::opaque(Key::rulerBg))
                ++inked;
            if (before.pixelColor(x, y) != after.pixelColor(x, y))
                ++differ;
        }
    }
    EXPECT_GT(inked, 10);
    EXPECT_GT(differ, 10);
}

} // namespace
} // namespace zorv::ui
