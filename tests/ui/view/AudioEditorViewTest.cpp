/*
 * Shows the complete editor view in a window and checks where its parts lie, which of them are up
 * and what colours they draw. Modes and dialogs are switched on the model or by a click, and the
 * view follows once events have been processed, so the tests run the event loop before they look
 * at the view again. The EditorView tests share a fixture of 600 x 400 with a plain widget in one
 * bar slot; the EditorViewBars tests build their own view with the standard bars.
 */
#include "ui/view/AudioEditorView.h"

#include "editor/ModelTestSupport.h"
#include "support/MainLoop.h"
#include "ui/body/AudioEditorBody.h"
#include "ui/controls/AudioEditorSpectralBar.h"
#include "ui/view/AudioEditorSlicerBar.h"
#include "ui/view/AudioEditorTopBar.h"
#include "ui/kit/ViewKit.h"
#include "ui/support/ViewTestSupport.h"
#include "ui/view/AudioEditorDialogOverlay.h"
#include "ui/view/AudioEditorOverview.h"
#include "ui/view/AudioEditorStatusBar.h"

#include <QTest>

#include <gtest/gtest.h>

namespace zorv::ui {
namespace {

class EditorView : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::useBundledFont());
        model->load(test::rampBuffer(1000), {}, std::nullopt, std::nullopt, 0);
        // The rectangles expected in the tests below are worked out from this size.
        view.resize(600, 400);
        view.show(); // a hidden widget gets its resize only when shown
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, test::mustHappenWithinMs));
    }

    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model = sandbox.makeModel();
    // Declared after model, which it refers to, and so destroyed first. The factory parents its
    // widget to the view, so Qt deletes it along with the view at the latest.
    AudioEditorView view{*model,
                         AudioEditorTheme::standard(),
                         AudioEditorLayout::documentWindow(),
                         QStringLiteral("WAV 16-bit"),
                         plainHelp(),
                         {{}, [](AudioEditorView& v) { return new QWidget(&v); }, {}}};
};

TEST_F(EditorView, StacksTheStripBodyAndStatusLineWithAndWithoutTheSlicerBar)
{
    // The strip starts below the 42 points of the top bar and leaves 24 on its left: 600 - 24 =
    // 576 wide. It ends at 42 + 55 = 97, one row of line follows, and the body begins at 98. The
    // status line takes the last 22 of 400, from 378.
    EXPECT_EQ(view.overview()->geometry(), QRect(24, 42, 576, 55));
    EXPECT_EQ(view.body()->geometry().top(), 98);
    EXPECT_EQ(view.statusBar()->geometry(), QRect(0, 378, 600, 22));

    model->toggleSlicer();
    QCoreApplication::processEvents();
    ASSERT_NE(view.modeBarWidget(), nullptr);
    EXPECT_EQ(view.modeBarWidget()->geometry(), QRect(0, 42, 600, 36));
    // The slicer bar pushes the strip and the body down by its height of 36: 42 + 36 = 78 and 98 +
    // 36 = 134.
    EXPECT_EQ(view.overview()->geometry(), QRect(24, 78, 576, 55));
    EXPECT_EQ(view.body()->geometry().top(), 134);

    model->toggleSlicer();
    QCoreApplication::processEvents();
    // Leaving the mode takes the bar away altogether: the view returns null rather than a hidden
    // widget.
    EXPECT_EQ(view.modeBarWidget(), nullptr);
    EXPECT_EQ(view.overview()->geometry().top(), 42);
}

TEST_F(EditorView, DialogLayerCoversTheWholeViewAndClosesOnTheBackdrop)
{
    model->openGainDialog();
    QCoreApplication::processEvents();
    AudioEditorDialogOverlay* overlay = view.dialogOverlay();
    EXPECT_FALSE(overlay->isHidden());
    // The layer covers the bars and the status line as well, not just the body.
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 600, 400));
    // A click where the top bar lies beneath reaches the dim layer only.
    QTest::mouseClick(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(model->dialog.get().has_value());
}

TEST_F(EditorView, RulerColourShowsLeftOfTheStripAndAlongItsBottomLine)
{
    const QImage image = test::grabbed(view);
    const QColor ruler = themeColor(AudioEditorTheme::standard(), AudioEditorThemeColor::rulerBg);
    // x 10 lies in the 24 points left of the strip, y 60 within its height. Row 97 is the line
    // between the strip's end and the body. rgb() leaves the alpha out of the comparison.
    EXPECT_EQ(image.pixelColor(10, 60).rgb(), ruler.rgb());
    EXPECT_EQ(image.pixelColor(300, 97).rgb(), ruler.rgb());
}

// The view as a document window makes it: its own bars in their slots.
TEST(EditorViewBars, StandardBarsFillTheirSlotsAndFollowTheModes)
{
    ASSERT_TRUE(test::useBundledFont());
    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model = sandbox.makeModel();
    model->load(test::rampBuffer(4000), {}, std::nullopt, std::nullopt, 0);
    AudioEditorView view{*model, AudioEditorTheme::standard(), AudioEditorLayout::documentWindow(), QString(),
                         plainHelp()};
    view.resize(900, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, test::mustHappenWithinMs));

    ASSERT_NE(dynamic_cast<AudioEditorTopBar*>(view.topBar()), nullptr);
    EXPECT_EQ(view.topBar()->geometry(), QRect(0, 0, 900, 42));
    EXPECT_EQ(view.modeBarWidget(), nullptr);

    model->toggleSlicer();
    ASSERT_TRUE(test::runMainLoopUntil([&] { return view.modeBarWidget() != nullptr; }));
    auto* slicer = dynamic_cast<AudioEditorSlicerBar*>(view.modeBarWidget());
    ASSERT_NE(slicer, nullptr);
    EXPECT_EQ(slicer->geometry(), QRect(0, 42, 900, 36));

    // The name field reports its focus to the view; a mode button ends it.
    view.setSlicesNameFocused(true);
    // The static_cast relies on the dynamic_cast asserted above, which has shown that the top bar
    // is of this type.
    auto* top = static_cast<AudioEditorTopBar*>(view.topBar());
    QTest::mouseClick(top->button(AudioEditorTopBarItem::spectral), Qt::LeftButton);
    EXPECT_FALSE(view.slicesNameFocused());
    // Spectral replaces the slicer in the same slot, so a non-null mode bar proves nothing here;
    // the wait is for the type of the widget.
    ASSERT_TRUE(test::runMainLoopUntil(
        [&] { return dynamic_cast<AudioEditorSpectralBar*>(view.modeBarWidget()) != nullptr; }, 2000));
    EXPECT_EQ(view.modeBarWidget()->geometry(), QRect(0, 42, 900, 36));
}


// A theme change while the slicer bar and a dialog are up: every part draws
// with the new colours, and what was on screen is still there.
TEST(EditorViewBars, SetThemeRedrawsEveryPartAndKeepsModesDialogAndStatus)
{
    ASSERT_TRUE(test::useBundledFont());
    test::ModelSandbox sandbox;
    std::unique_ptr<AudioEditorModel> model = sandbox.makeModel();
    model->load(test::rampBuffer(4000), {}, std::nullopt, std::nullopt, 0);
    AudioEditorView view{*model, AudioEditorTheme::standard(), AudioEditorLayout::documentWindow(),
                         QStringLiteral("WAV 16-bit"), plainHelp()};
    view.resize(900, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, test::mustHappenWithinMs));
    model->toggleSlicer();
    model->openGainDialog();
    // Both must be on screen before the theme changes, otherwise the checks below would not show
    // that they survive it.
    ASSERT_TRUE(test::runMainLoopUntil(
        [&] { return view.modeBarWidget() != nullptr && !view.dialogOverlay()->isHidden(); }, 2000));

    AudioEditorTheme theme;
    // Colours are written as RGBA with the alpha last: 0x336699FF is red 0x33, green 0x66, blue
    // 0x99, fully opaque.
    theme.colors.set(AudioEditorThemeColor::rulerBg, 0x336699FF);
    theme.colors.set(AudioEditorThemeColor::waveBg, 0x995533FF);
    // With equal themes the checks after setTheme could pass without any change having taken
    // place.
    ASSERT_NE(theme, view.theme());
    view.setTheme(theme);
    QCoreApplication::processEvents();

    EXPECT_EQ(view.theme(), theme);
    EXPECT_EQ(view.statusBar()->statusText(), QStringLiteral("WAV 16-bit"));
    // The mode bar is asked for anew and checked by type, so the test holds whether the bar is
    // recoloured or rebuilt.
    ASSERT_NE(dynamic_cast<AudioEditorSlicerBar*>(view.modeBarWidget()), nullptr);
    // isVisible() is true only if the widget and its parents are shown, so this also proves that
    // the dialog is still up.
    for (QWidget* part : {view.topBar(), view.modeBarWidget(), static_cast<QWidget*>(view.overview()),
                          static_cast<QWidget*>(view.body()), static_cast<QWidget*>(view.statusBar()),
                          static_cast<QWidget*>(view.dialogOverlay())})
        EXPECT_TRUE(part->isVisible());
    EXPECT_EQ(view.modeBarWidget()->geometry(), QRect(0, 42, 900, 36));
    EXPECT_EQ(view.statusBar()->geometry(), QRect(0, 378, 900, 22));

    // The status line fills with the ruler colour; the wave area with its own.
    EXPECT_EQ(test::grabbed(*view.statusBar()).pixelColor(2, 2).rgb(), QColor(0x33, 0x66, 0x99).rgb());
    // The dialog still covers the view, so the body is grabbed by itself rather than as a part of
    // the whole view.
    const QImage body = test::grabbed(*view.body());
    EXPECT_EQ(body.pixelColor(body.width() - 8, body.height() - 8).rgb(), QColor(0x99, 0x55, 0x33).rgb());
}

} // namespace
} // namespace zorv::ui
