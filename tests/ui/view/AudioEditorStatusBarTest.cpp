#include "ui/view/AudioEditorStatusBar.h"

#include "editor/ModelTestSupport.h"
#include "ui/kit/ViewKit.h"
#include "ui/support/ViewTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace zorv::ui {
namespace {

class StatusBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::useBundledFont());
        model->load(test::rampBuffer(1000), {}, std::nullopt, std::nullopt, 0);
        bar.resize(600, 22);
    }

    QColor pixelAt(QPointF point)
    {
        const QImage image = test::grabbed(bar);
        return image.pixelColor(static_cast<int>(point.x()), static_cast<int>(point.y()));
    }

    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model = sandbox.makeModel();
    const AudioEditorTheme& theme = AudioEditorTheme::standard();
    AudioEditorStatusBar bar{*model, theme, AudioEditorLayout::documentWindow()};
};

TEST_F(StatusBar, FullScaleShowsTheRedBadgeAndAClickClearsIt)
{
    // Normal state: the level field's area shows the bar's background between its letters' rows.
    const QColor background = themeColor(theme, AudioEditorThemeColor::rulerBg);
    model->maxLevel.set(1.0f);
    const QRectF badge = bar.geometryNow().levelField;
    ASSERT_TRUE(badge.width() > 10);
    // Just inside the badge's left edge, in the padding: the clip red.
    const QPointF padding(badge.left() + 2, badge.center().y());
    EXPECT_EQ(pixelAt(padding).rgb(), AudioEditorStatusBar::clipRed().rgb());

    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, badge.center().toPoint());
    EXPECT_FALSE(model->maxLevel.get().has_value());
    EXPECT_EQ(pixelAt(padding).rgb(), background.rgb());
}

TEST_F(StatusBar, ABelowFullScaleLevelHasNoBadge)
{
    model->maxLevel.set(0.5f);
    const QRectF field = bar.geometryNow().levelField;
    ASSERT_TRUE(field.width() > 10);
    // Where the badge's padding would be, the bar's own background.
    const QColor background = themeColor(theme, AudioEditorThemeColor::rulerBg);
    EXPECT_EQ(pixelAt(QPointF(field.left() + 2, field.center().y())).rgb(), background.rgb());
}

TEST_F(StatusBar, ClicksOutsideTheLevelFieldLeaveTheLevel)
{
    model->maxLevel.set(1.0f);
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(20, 11));
    EXPECT_TRUE(model->maxLevel.get().has_value());
}

TEST_F(StatusBar, ReadoutIsPinnedToTheRightMarginAndTheTextLeavesItRoom)
{
    model->timeUnit.set(AudioEditorTimeUnit::samples);
    const AudioEditorStatusBarGeometry g = bar.geometryNow();
    EXPECT_DOUBLE_EQ(g.readout.right(), 590);
    EXPECT_DOUBLE_EQ(g.statusText.left(), 10);
    EXPECT_DOUBLE_EQ(g.statusText.right(), g.readout.left() - 30);

    // A wider selection text moves the readout's left edge, never its right one.
    model->select({100, 300});
    const AudioEditorStatusBarGeometry wider = bar.geometryNow();
    EXPECT_LT(wider.readout.left(), g.readout.left());
    EXPECT_DOUBLE_EQ(wider.readout.right(), 590);
}

TEST_F(StatusBar, PaintsTheCursorAsTheModelHasIt)
{
    const QImage before = test::grabbed(bar);
    model->moveCursor(999);
    const QImage after = test::grabbed(bar);
    // The cursor's value sits just right of its label; some pixel of the row differs.
    const QRectF readout = bar.geometryNow().readout;
    bool differs = false;
    for (int x = static_cast<int>(readout.left()); x < static_cast<int>(readout.right()) && !differs; ++x)
        differs = before.pixelColor(x, 11) != after.pixelColor(x, 11);
    EXPECT_TRUE(differs);
}

} // namespace
} // namespace zorv::ui
